/*
 * Makes audio files for tests in three ways: through JUCE's format writers, by running the lame
 * encoder on a temporary WAV, and by writing the RIFF bytes by hand, where the header may disagree
 * with the data. toneBuffer supplies a signal to write, and the last two functions set file times
 * and look up installed samples. The file writers create the parent folder if needed and report
 * failure by returning false.
 */
#include "support/AudioFixtures.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace trova::test
{
namespace
{

bool writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                double sampleRate, int bits, int quality = 0)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();

    std::unique_ptr<juce::OutputStream> out = std::make_unique<juce::FileOutputStream> (file);

    if (static_cast<juce::FileOutputStream*> (out.get())->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bits, juce::StringPairArray(), quality));

    // The writer is null if the format can't take these settings, such as an unsupported bit
    // depth. The stream then still belongs to `out`, which closes it; that is why release comes
    // only after this test.
    if (writer == nullptr)
        return false;

    out.release(); // the writer owns it now
    // The writer is destroyed on return, which completes the header and closes the file before the
    // caller reads it.
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Writes the lowest `bytes` bytes of v, lowest first: 44100 (0xAC44) in two bytes becomes 44 AC.
// Higher bits are dropped, and `bytes` must not exceed 4.
void putLe (juce::MemoryOutputStream& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte ((char) ((v >> (8 * i)) & 0xff));
}

} // namespace

// Each channel gets its own multiple of 440 Hz (440, 880, 1320), so swapped or mixed channels can
// be told apart.
juce::AudioBuffer<float> toneBuffer (int numChannels, int numSamples, double sampleRate, float level)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (ch + 1) * i / sampleRate));

    return b;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    juce::WavAudioFormat f;
    return writeWith (f, file, buffer, sampleRate, bits);
}

bool writeAiff (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    juce::AiffAudioFormat f;
    return writeWith (f, file, buffer, sampleRate, bits);
}

bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    juce::FlacAudioFormat f;
    return writeWith (f, file, buffer, sampleRate, bits);
}

bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::OggVorbisAudioFormat f;
    // The 5 picks an entry from the format's list of quality options. Ogg Vorbis is lossy, so the
    // samples read back are only close to the buffer.
    return writeWith (f, file, buffer, sampleRate, 16, 5);
}

// Only these two places are checked; an encoder installed elsewhere counts as absent.
bool lameAvailable()
{
    return juce::File ("/usr/bin/lame").existsAsFile() || juce::File ("/usr/local/bin/lame").existsAsFile();
}

bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // False can also mean that there is no encoder, so a test should ask lameAvailable first to
    // tell that from a failure.
    if (! lameAvailable())
        return false;

    // For tone.mp3 this is tone-source.wav in the same folder. A file of that name is overwritten
    // and later deleted.
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-source.wav");

    if (! writeWav (wav, buffer, sampleRate, 16))
        return false;

    juce::ChildProcess lame;
    const bool started = lame.start (juce::StringArray { "lame", "--quiet", "-b", "128",
                                                         wav.getFullPathName(), file.getFullPathName() });
    // The order matters: the exit code is read only once the process has started and finished
    // within 30 seconds.
    const bool ok = started && lame.waitForProcessToFinish (30000) && lame.getExitCode() == 0;
    wav.deleteFile();
    return ok && file.existsAsFile();
}

// The header states claimedDataBytes while actualDataBytes are written, so a file can be made that
// promises more or less than it holds.
bool writeRawWav (const juce::File& file, const WavHeader& h)
{
    juce::MemoryOutputStream out;
    // Bits are rounded up to whole bytes: 12 bits take 2 bytes, and 24-bit stereo gives 6 per
    // frame.
    const int blockAlign = h.channels * ((h.bits + 7) / 8);

    out.write ("RIFF", 4);
    // The 36 covers "WAVE" (4), the format chunk (24) and the data chunk's header (8). The sum is
    // made in 64 bits and capped, as a claim of 0xffffffff would otherwise wrap round to 35.
    putLe (out, (std::uint32_t) std::min<std::uint64_t> (0xffffffffu, 36ull + h.claimedDataBytes), 4);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    putLe (out, 16, 4);
    putLe (out, (std::uint32_t) h.formatTag, 2);
    putLe (out, (std::uint32_t) h.channels, 2);
    putLe (out, h.sampleRate, 4);
    putLe (out, h.sampleRate * (std::uint32_t) blockAlign, 4);
    putLe (out, (std::uint32_t) blockAlign, 2);
    putLe (out, (std::uint32_t) h.bits, 2);
    out.write ("data", 4);
    putLe (out, h.claimedDataBytes, 4);

    for (std::uint32_t i = 0; i < h.actualDataBytes; ++i)
        out.writeByte ((char) (i & 0x7f));

    file.getParentDirectory().createDirectory();
    return file.replaceWithData (out.getData(), out.getDataSize());
}

// Writes mono 32-bit float. The samples are copied bit for bit, so values beyond full scale and
// NaN survive. They go out in the machine's byte order, which must be little-endian to match the
// header.
bool writeFloatWav (const juce::File& file, const float* samples, int numSamples, std::uint32_t sampleRate)
{
    juce::MemoryOutputStream out;
    // 1000 samples give 4000 data bytes and a RIFF size of 4036.
    const auto dataBytes = (std::uint32_t) numSamples * 4;

    out.write ("RIFF", 4);
    putLe (out, 36 + dataBytes, 4);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    putLe (out, 16, 4);
    // Format tag 3 is IEEE float in the WAV format.
    putLe (out, 3, 2);
    putLe (out, 1, 2);
    putLe (out, sampleRate, 4);
    putLe (out, sampleRate * 4, 4);
    putLe (out, 4, 2);
    putLe (out, 32, 2);
    out.write ("data", 4);
    putLe (out, dataBytes, 4);
    out.write (samples, (size_t) dataBytes);

    file.getParentDirectory().createDirectory();
    return file.replaceWithData (out.getData(), out.getDataSize());
}

// Sets the access time as well, to the same value. The file must exist and nanoseconds must lie
// between 0 and 999999999, or the call fails and this returns false.
bool setModificationTime (const juce::File& file, std::int64_t seconds, long nanoseconds)
{
    struct timespec times[2];
    times[0].tv_sec = (time_t) seconds;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
}

juce::Array<juce::File> systemDrumSamples (const juce::String& extension, int maxFiles)
{
    juce::Array<juce::File> found;
    const juce::File root ("/usr/share/hydrogen");

    // Without the folder the list is empty, so callers must cope with finding no samples.
    if (! root.isDirectory())
        return found;

    // Searches subfolders too. The extension is given without its dot and in any case; empty files
    // are skipped.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase ("." + extension) && entry.getFileSize() > 0)
            found.add (entry.getFile());

    // Directory order isn't fixed, so sorting before the cut keeps the same files from run to run.
    found.sort();

    if (found.size() > maxFiles)
        found.removeRange (maxFiles, found.size() - maxFiles);

    return found;
}

} // namespace trova::test

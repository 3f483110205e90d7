#include "model/SliceExport.h"

#include "i18n/I18n.h"
#include "model/Slicer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace trova::slicer
{

namespace
{
constexpr int streamBuffer = 16384;

juce::String cannotWrite (const juce::File& file)
{
    return tr ("Datei lässt sich nicht schreiben: ") + file.getFullPathName();
}

juce::String cannotCreateFolder (const juce::File& folder)
{
    return tr ("Ordner lässt sich nicht anlegen: ") + folder.getFullPathName();
}

// A file written under a hidden temporary name beside its target and moved over the target
// only when every byte is in it, so that a failed write keeps the old file whole and leaves no
// part of the new one under the target's name. The writers used here ignore some failures of
// their stream (the MIDI writer its flush, the WAV writer its header rewrite), so the stream
// handed out records every failed write and how far the file reaches, and commit() checks the
// file's size against that.
class FileReplacement
{
public:
    explicit FileReplacement (const juce::File& file)
        : target (file), temp (file, juce::TemporaryFile::useHiddenFile)
    {
        if (! file.isDirectory())
            out = std::make_unique<juce::FileOutputStream> (temp.getFile(), streamBuffer);
    }

    bool opened() const { return out != nullptr && out->openedOk(); }

    // A stream into the temporary file; a writer may own it. It must be gone before commit().
    std::unique_ptr<juce::OutputStream> stream() { return std::make_unique<Recorder> (*this); }

    bool commit()
    {
        if (! opened())
            return false;
        out->flush();
        const bool written = ! failed && out->getStatus().wasOk();
        out.reset(); // closed before it is measured and moved
        return written && temp.getFile().getSize() == furthest && temp.getFile().replaceFileIn (target);
    }

private:
    struct Recorder : juce::OutputStream
    {
        explicit Recorder (FileReplacement& f) : owner (f) {}

        void flush() override { owner.out->flush(); }
        juce::int64 getPosition() override { return owner.out->getPosition(); }

        bool setPosition (juce::int64 pos) override
        {
            return note (owner.out->setPosition (pos));
        }

        bool write (const void* data, size_t size) override
        {
            const bool ok = owner.out->write (data, size);
            owner.furthest = std::max (owner.furthest, owner.out->getPosition());
            return note (ok);
        }

        bool note (bool ok)
        {
            owner.failed = owner.failed || ! ok;
            return ok;
        }

        FileReplacement& owner;
    };

    juce::File target;
    juce::TemporaryFile temp; // deleted with this object unless it was moved
    std::unique_ptr<juce::FileOutputStream> out;
    bool failed = false;
    juce::int64 furthest = 0;
};

juce::String withoutSlashes (juce::String name)
{
    return name.replaceCharacter ('/', '_').replaceCharacter ('\\', '_');
}

#if ! JUCE_WINDOWS
// A folder that only this user can enter: a base for our own private folder.
bool isPrivateFolder (const char* path)
{
    struct stat st {};
    return path != nullptr && path[0] == '/' && ::stat (path, &st) == 0 && S_ISDIR (st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

juce::File cacheHome()
{
    if (const char* xdg = std::getenv ("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File (juce::String::fromUTF8 (xdg));
    if (const char* home = std::getenv ("HOME"); home != nullptr && home[0] == '/')
        return juce::File (juce::String::fromUTF8 (home)).getChildFile (".cache");
    return {};
}
#endif
} // namespace

//==============================================================================
juce::MidiFile grooveMidi (const std::vector<float>& cuts, double seconds, int bars, const std::vector<int>& keys)
{
    const bool hasLength = seconds > 0.0;
    const double bpm = hasLength ? loopTempo (seconds, bars) : 120.0;
    // Ticks of the whole loop: seconds × bpm / 60 quarters, which is exactly bars × 4 quarters.
    const double loopTicks = hasLength ? std::max (bars, 1) * 4.0 * ticksPerQuarter : 2.0 * ticksPerQuarter;

    const auto tick = [loopTicks] (float f) { return std::round (std::clamp (f, 0.0f, 1.0f) * loopTicks); };

    // The tempo event holds 3 bytes; a loop slower than 3.58 BPM would not fit.
    const double micros = std::nearbyint (60000000.0 / bpm);
    const int perQuarter = (int) std::clamp (std::isfinite (micros) ? micros : 1.0, 1.0, (double) 0xFFFFFF);

    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::tempoMetaEvent (perQuarter), 0.0);
    seq.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    const double end = tick (1.0f);
    const size_t slices = cuts.size() + 1;
    for (size_t i = 0; i < std::min (slices, keys.size()); ++i)
    {
        const int key = keys[i];
        if (key < 0 || key > 127)
            continue;

        const double on = tick (i == 0 ? 0.0f : cuts[i - 1]);
        if (on >= end)
            continue; // a slice with no room left in the loop
        const double stop = tick (i + 1 < slices ? cuts[i] : 1.0f);
        const double off = std::min (std::max (stop - 10.0, on + 10.0), end);

        seq.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), on);
        seq.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), off);
    }
    seq.updateMatchedPairs();
    seq.addEvent (juce::MidiMessage::endOfTrack(), end);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    midi.addTrack (seq);
    return midi;
}

juce::Result writeMidi (const juce::MidiFile& midi, const juce::File& file)
{
    FileReplacement out (file);
    bool ok = out.opened();
    if (ok)
    {
        auto stream = out.stream();
        ok = midi.writeTo (*stream, 1);
    }
    return ok && out.commit() ? juce::Result::ok() : juce::Result::fail (cannotWrite (file));
}

juce::String loopBaseName (const SampleData& loop)
{
    const auto base = juce::File::createFileWithoutCheckingPath (loop.path).getFileNameWithoutExtension();
    return base.isNotEmpty() ? withoutSlashes (base) : juce::String ("Loop");
}

juce::String grooveFileName (const juce::String& base, double bpm)
{
    const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 0.0, 1.0e9) : 120.0;
    return withoutSlashes (base) + " " + juce::String ((juce::int64) std::nearbyint (tempo)) + " BPM.mid";
}

//==============================================================================
namespace detail
{
juce::File privateFolderIn (const juce::File& parent, juce::String& error)
{
    const auto folder = parent.getChildFile ("Trovalin");
#if JUCE_WINDOWS
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = cannotCreateFolder (folder);
        return {};
    }
    return folder;
#else
    const juce::String pathText = folder.getFullPathName();
    const char* const path = pathText.toRawUTF8();
    if (parent == juce::File() || (::mkdir (path, 0700) != 0 && errno != EEXIST))
    {
        error = cannotCreateFolder (folder);
        return {};
    }

    // Opened without following a link, and checked on what was opened: another user may have
    // made the folder first or put a link in its place.
    const int fd = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool ours = fd >= 0 && ::fstat (fd, &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == ::geteuid()
                   && ((st.st_mode & 07777) == 0700 || ::fchmod (fd, 0700) == 0);
    if (fd >= 0)
        ::close (fd);

    if (! ours)
    {
        error = cannotCreateFolder (folder);
        return {};
    }
    return folder;
#endif
}
} // namespace detail

juce::File dragFolder (juce::String& error)
{
#if JUCE_WINDOWS
    return detail::privateFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory), error);
#else
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); isPrivateFolder (runtime))
        return detail::privateFolderIn (juce::File (juce::String::fromUTF8 (runtime)), error);

    const auto cache = cacheHome();
    if (cache != juce::File() && ! cache.isDirectory())
    {
        cache.getParentDirectory().createDirectory();
        ::mkdir (cache.getFullPathName().toRawUTF8(), 0700); // as the user's cache folder is made
    }
    if (cache == juce::File() || ! cache.isDirectory())
    {
        error = cannotCreateFolder (cache != juce::File() ? cache.getChildFile ("Trovalin") : juce::File ("/Trovalin"));
        return {};
    }
    return detail::privateFolderIn (cache, error);
#endif
}

juce::File writeDragGroove (const juce::MidiFile& midi, const juce::String& fileName, juce::String& error)
{
    const auto folder = dragFolder (error);
    if (folder == juce::File())
        return {};

    const auto file = folder.getChildFile (withoutSlashes (fileName));
    if (const auto written = writeMidi (midi, file); written.failed())
    {
        error = written.getErrorMessage();
        return {};
    }
    return file;
}

SaveTarget grooveSaveTarget (const juce::File& chosen)
{
    SaveTarget t;
    t.file = chosen.withFileExtension ("mid");
    t.askFirst = t.file != chosen && t.file.exists();
    return t;
}

//==============================================================================
namespace
{
// Samples [s0, s0 + len) of the loop as a 24-bit WAV file, the last 2 ms faded out.
bool writeSlice (const SampleData& loop, int s0, int len, const juce::File& file)
{
    const auto& source = loop.buffer;
    const int channels = source.getNumChannels();
    if (channels <= 0 || ! (loop.sampleRate > 0.0))
        return false;

    FileReplacement out (file);
    if (! out.opened())
        return false;

    {
        juce::WavAudioFormat wav;
        auto stream = out.stream();
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), loop.sampleRate, (unsigned int) channels, 24, {}, 0));
        if (writer == nullptr)
            return false; // the stream stays ours
        stream.release();

        const int fade = std::min (std::max (1, (int) (loop.sampleRate * 0.002)), len);
        const int body = len - fade;

        // The body straight from the loop; only the faded end is copied.
        if (source.hasBeenCleared())
        {
            juce::AudioBuffer<float> silence (channels, std::max (1, std::min (body, 32768)));
            silence.clear();
            for (int done = 0; done < body;)
            {
                const int n = std::min (body - done, silence.getNumSamples());
                if (! writer->writeFromAudioSampleBuffer (silence, 0, n))
                    return false;
                done += n;
            }
        }
        else if (body > 0 && ! writer->writeFromAudioSampleBuffer (source, s0, body))
        {
            return false;
        }

        juce::AudioBuffer<float> tail (channels, fade);
        for (int c = 0; c < channels; ++c)
        {
            tail.copyFrom (c, 0, source, c, s0 + body, fade);
            float* x = tail.getWritePointer (c);
            for (int j = 0; j < fade; ++j)
                x[j] *= 1.0f - (float) j / (float) fade;
        }
        if (! writer->writeFromAudioSampleBuffer (tail, 0, fade) || ! writer->flush())
            return false;
    } // the writer rewrites the header as it goes

    return out.commit();
}
} // namespace

WavSlices writeWavSlices (const SampleData& loop, const std::vector<float>& cuts, const juce::File& parent)
{
    WavSlices result;
    const auto base = loopBaseName (loop);
    result.folder = parent.getChildFile (base + " Slices");

    if (parent == juce::File() || (! result.folder.isDirectory() && ! result.folder.createDirectory().wasOk()))
    {
        result.error = cannotCreateFolder (result.folder);
        return result;
    }

    const int n = loop.buffer.getNumSamples();
    std::vector<int> bounds;
    bounds.reserve (cuts.size() + 2);
    bounds.push_back (0);
    for (float c : cuts)
    {
        // The product in single precision, as the cut points are stored.
        const float at = std::isfinite (c) ? std::nearbyint ((float) n * c) : 0.0f;
        bounds.push_back ((int) std::clamp (at, 0.0f, (float) n));
    }
    bounds.push_back (n);

    for (size_t k = 0; k + 1 < bounds.size(); ++k)
    {
        const int s0 = bounds[k], len = bounds[k + 1] - s0;
        if (len <= 0)
            continue; // the number stays with the empty slice

        const auto file = result.folder.getChildFile (base + " " + juce::String ((int) k + 1).paddedLeft ('0', 2) + ".wav");
        if (writeSlice (loop, s0, len, file))
            ++result.written;
        else if (result.error.isEmpty())
            result.error = cannotWrite (file);
    }
    return result;
}

} // namespace trova::slicer

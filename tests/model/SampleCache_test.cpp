#include "model/SampleCache.h"
#include "model/SampleRef.h"
#include "i18n/I18n.h"
#include "support/AudioFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <latch>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using trova::SampleCache;
using trova::SampleData;
using trova::test::TempDir;

juce::String independentMd5 (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return juce::MD5 (bytes).toHexString();
}

// Slow reference of the overview, in double and plain loops.
std::vector<std::pair<double, double>> referencePeaks (const juce::AudioBuffer<float>& b)
{
    std::vector<std::pair<double, double>> out;
    const long long n = b.getNumSamples();

    for (long long bin = 0; bin < 2048; ++bin)
    {
        long long start = n * bin / 2048, end = n * (bin + 1) / 2048;
        if (end < start + 1) end = start + 1;
        if (end > n) end = n;
        double lo = 0.0, hi = 0.0;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (long long i = start; i < end; ++i)
            {
                lo = std::min (lo, (double) b.getSample (ch, (int) i));
                hi = std::max (hi, (double) b.getSample (ch, (int) i));
            }

        out.emplace_back (lo, hi);
    }

    return out;
}

void expectPeaksMatchBuffer (const SampleData& s)
{
    ASSERT_EQ (s.peaks.size(), 2048u);
    const auto ref = referencePeaks (s.buffer);

    for (size_t i = 0; i < 2048; ++i)
    {
        ASSERT_EQ ((double) s.peaks[i].first, ref[i].first) << "bin " << i;
        ASSERT_EQ ((double) s.peaks[i].second, ref[i].second) << "bin " << i;
    }
}

double maxAbsDiff (const juce::AudioBuffer<float>& a, int chA, const juce::AudioBuffer<float>& b, int chB, int n)
{
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max (d, (double) std::abs (a.getSample (chA, i) - b.getSample (chB, i)));
    return d;
}

double rms (const juce::AudioBuffer<float>& b, int ch)
{
    double s = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        s += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (s / std::max (1, b.getNumSamples()));
}

// Every format the program claims to read, written by an independent encoder.
TEST (SampleCache, DecodesEveryClaimedFormat)
{
    TempDir tmp;
    const double rate = 44100.0;
    const auto tone = trova::test::toneBuffer (2, 22050, rate);

    struct Case { const char* name; bool lossless; std::function<bool (const juce::File&)> write; };
    const std::vector<Case> cases {
        { "tone.wav",  true,  [&] (const juce::File& f) { return trova::test::writeWav (f, tone, rate, 24); } },
        { "TONE.WAV",  true,  [&] (const juce::File& f) { return trova::test::writeWav (f, tone, rate, 16); } },
        { "tone.wave", true,  [&] (const juce::File& f) { return trova::test::writeWav (f, tone, rate, 16); } },
        { "tone.aif",  true,  [&] (const juce::File& f) { return trova::test::writeAiff (f, tone, rate, 16); } },
        { "tone.aiff", true,  [&] (const juce::File& f) { return trova::test::writeAiff (f, tone, rate, 24); } },
        { "tone.flac", true,  [&] (const juce::File& f) { return trova::test::writeFlac (f, tone, rate, 16); } },
        { "tone.ogg",  false, [&] (const juce::File& f) { return trova::test::writeOgg (f, tone, rate); } },
    };

    SampleCache cache;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp.file (c.name);
        ASSERT_TRUE (c.write (file));

        juce::String error = "untouched";
        auto s = cache.get (file, error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (error, "untouched");
        EXPECT_EQ (s->buffer.getNumChannels(), 2);
        EXPECT_EQ (s->sampleRate, rate);
        EXPECT_EQ (s->path, file.getFullPathName());
        EXPECT_EQ (s->md5, independentMd5 (file));
        expectPeaksMatchBuffer (*s);

        if (c.lossless)
        {
            ASSERT_EQ (s->buffer.getNumSamples(), tone.getNumSamples());
            EXPECT_LT (maxAbsDiff (s->buffer, 0, tone, 0, tone.getNumSamples()), 1.0e-4);
            EXPECT_LT (maxAbsDiff (s->buffer, 1, tone, 1, tone.getNumSamples()), 1.0e-4);
        }
        else
        {
            EXPECT_NEAR (s->buffer.getNumSamples(), tone.getNumSamples(), 2048);
            EXPECT_NEAR (rms (s->buffer, 0), rms (tone, 0), 0.05);
            EXPECT_NEAR (rms (s->buffer, 1), rms (tone, 1), 0.05);
        }
    }
}

TEST (SampleCache, DecodesMp3)
{
    if (! trova::test::lameAvailable())
        GTEST_SKIP() << "the MP3 encoder 'lame' is not installed (apt-get install lame); MP3 decoding untested";

    TempDir tmp;
    const auto tone = trova::test::toneBuffer (1, 44100, 44100.0);
    const auto file = tmp.file ("tone.mp3");
    ASSERT_TRUE (trova::test::writeMp3 (file, tone, 44100.0));

    SampleCache cache;
    juce::String error;
    auto s = cache.get (file, error);
    ASSERT_NE (s, nullptr) << error;
    EXPECT_EQ (s->sampleRate, 44100.0);
    EXPECT_EQ (s->md5, independentMd5 (file));
    // Encoder delay and padding lengthen the file by a few frames.
    EXPECT_NEAR (s->buffer.getNumSamples(), tone.getNumSamples(), 4 * 1152);
    EXPECT_NEAR (rms (s->buffer, 0), rms (tone, 0), 0.05);
    expectPeaksMatchBuffer (*s);
}

// Files nobody here wrote: the system's drum kits.
TEST (SampleCache, DecodesRealDrumKitFiles)
{
    const auto wavs = trova::test::systemDrumSamples ("wav", 3);
    const auto flacs = trova::test::systemDrumSamples ("flac", 3);

    ASSERT_FALSE (wavs.isEmpty()) << "no WAV drum kit samples under /usr/share/hydrogen: install hydrogen-data";
    ASSERT_FALSE (flacs.isEmpty()) << "no FLAC drum kit samples under /usr/share/hydrogen: install hydrogen-data";

    SampleCache cache;
    juce::Array<juce::File> all (wavs);
    all.addArray (flacs);

    for (const auto& f : all)
    {
        SCOPED_TRACE (f.getFullPathName().toStdString());
        juce::String error;
        auto s = cache.get (f, error);
        ASSERT_NE (s, nullptr) << error;

        std::unique_ptr<juce::AudioFormatReader> reader (trova::formats().createReaderFor (f));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (s->sampleRate, reader->sampleRate);
        EXPECT_EQ (s->buffer.getNumSamples(), (int) reader->lengthInSamples);
        EXPECT_EQ (s->buffer.getNumChannels(), reader->numChannels > 1 ? 2 : 1);
        EXPECT_EQ (s->md5, independentMd5 (f));
        EXPECT_GT (s->buffer.getMagnitude (0, s->buffer.getNumSamples()), 0.0f);
        expectPeaksMatchBuffer (*s);
    }

    EXPECT_EQ (cache.size(), (size_t) all.size());
}

TEST (SampleCache, ChannelsBeyondTwoAreDropped)
{
    TempDir tmp;
    SampleCache cache;
    juce::String error;

    const auto six = trova::test::toneBuffer (6, 1000, 48000.0);
    ASSERT_TRUE (trova::test::writeWav (tmp.file ("six.wav"), six, 48000.0, 24));
    auto s = cache.get (tmp.file ("six.wav"), error);
    ASSERT_NE (s, nullptr) << error;
    ASSERT_EQ (s->buffer.getNumChannels(), 2);
    EXPECT_LT (maxAbsDiff (s->buffer, 0, six, 0, 1000), 1.0e-5);
    EXPECT_LT (maxAbsDiff (s->buffer, 1, six, 1, 1000), 1.0e-5);

    const auto mono = trova::test::toneBuffer (1, 1000, 48000.0);
    ASSERT_TRUE (trova::test::writeWav (tmp.file ("mono.wav"), mono, 48000.0, 24));
    auto m = cache.get (tmp.file ("mono.wav"), error);
    ASSERT_NE (m, nullptr) << error;
    EXPECT_EQ (m->buffer.getNumChannels(), 1);
    EXPECT_EQ (m->sampleRate, 48000.0);
}

TEST (SampleCache, PeakOverviewAgainstReference)
{
    juce::Random rng (7);

    for (int n : { 1, 2, 5, 2047, 2048, 2049, 4097, 100003 })
    {
        SCOPED_TRACE (n);
        juce::AudioBuffer<float> b (2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, rng.nextFloat() * 1.6f - 0.5f); // mostly positive: the 0 floor matters

        SampleData s;
        s.buffer = b;
        s.peaks = trova::computePeaks (b);
        expectPeaksMatchBuffer (s);
    }

    juce::AudioBuffer<float> silent (2, 777);
    silent.clear();
    for (const auto& [lo, hi] : trova::computePeaks (silent))
    {
        EXPECT_EQ (lo, 0.0f);
        EXPECT_EQ (hi, 0.0f);
    }
}

TEST (SampleCache, SingleSampleFileFillsEveryBin)
{
    TempDir tmp;
    const float one[] = { 0.75f };
    ASSERT_TRUE (trova::test::writeFloatWav (tmp.file ("one.wav"), one, 1, 44100));

    SampleCache cache;
    juce::String error;
    auto s = cache.get (tmp.file ("one.wav"), error);
    ASSERT_NE (s, nullptr) << error;
    ASSERT_EQ (s->buffer.getNumSamples(), 1);

    for (const auto& [lo, hi] : s->peaks)
    {
        EXPECT_EQ (lo, 0.0f);
        EXPECT_EQ (hi, 0.75f);
    }
}

TEST (SampleCache, NonFiniteSamplesBecomeSilence)
{
    TempDir tmp;
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.5f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.25f };
    ASSERT_TRUE (trova::test::writeFloatWav (tmp.file ("nan.wav"), values, 5, 44100));

    SampleCache cache;
    juce::String error;
    auto s = cache.get (tmp.file ("nan.wav"), error);
    ASSERT_NE (s, nullptr) << error;
    ASSERT_EQ (s->buffer.getNumSamples(), 5);
    const float expected[] = { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (s->buffer.getSample (0, i), expected[i]) << i;
    for (const auto& [lo, hi] : s->peaks)
        EXPECT_TRUE (std::isfinite (lo) && std::isfinite (hi));
}

TEST (SampleCache, RefusedFilesNameTheReasonAndLeaveNoEntry)
{
    TempDir tmp;
    using trova::test::WavHeader;

    // 600 s at 1 kHz, exactly at the limit, is accepted; one frame more is not.
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("exact.wav"), WavHeader { 1, 1000, 16, 1, 1200000, 1200000 }));
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("over.wav"), WavHeader { 1, 1000, 16, 1, 1200002, 1200002 }));
    // Crafted headers: a huge claim at a normal rate, a claim beyond an int-sized
    // buffer at a huge rate, no channels, no data.
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("huge.wav"), WavHeader { 2, 44100, 16, 1, 0xfffffff0u, 64 }));
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("fast.wav"), WavHeader { 1, 0x7ffffff0u, 8, 1, 0xfffffff0u, 64 }));
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("nochan.wav"), WavHeader { 0, 44100, 16, 1, 400, 400 }));
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("empty.wav"), WavHeader { 1, 44100, 16, 1, 0, 0 }));
    ASSERT_TRUE (tmp.file ("text.wav").replaceWithText ("this is not audio\n"));
    ASSERT_TRUE (tmp.file ("folder.wav").createDirectory());
    ASSERT_TRUE (tmp.file ("notes.txt").replaceWithText ("RIFF"));

    struct Case { juce::String file; const char* reason; };
    const std::vector<Case> refused {
        { "over.wav",    "Länger als 10 Minuten: " },
        { "huge.wav",    "Länger als 10 Minuten: " },
        { "fast.wav",    "Länger als 10 Minuten: " },
        { "nochan.wav",  "Kein lesbares Audioformat: " },
        { "empty.wav",   "Leere Datei: " },
        { "text.wav",    "Kein lesbares Audioformat: " },
        { "folder.wav",  "Kein lesbares Audioformat: " },
        { "notes.txt",   "Kein lesbares Audioformat: " },
        { "missing.wav", "Kein lesbares Audioformat: " },
    };

    SampleCache cache;

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.file);
        juce::String error = "old";
        EXPECT_EQ (cache.get (tmp.file (c.file), error), nullptr);
        EXPECT_EQ (error, trova::tr (c.reason) + c.file);
    }

    EXPECT_EQ (cache.size(), 0u);

    juce::String error;
    auto exact = cache.get (tmp.file ("exact.wav"), error);
    ASSERT_NE (exact, nullptr) << error;
    EXPECT_EQ (exact->buffer.getNumSamples(), 600000);
    EXPECT_EQ (cache.size(), 1u);
}

// A compressed file may honestly claim ten minutes at a high rate; when its buffer cannot be had,
// the notice says so instead of calling a good file unreadable. Run in a child process whose
// address space is capped, so the allocation fails without touching the machine's memory.
TEST (SampleCache, AFailedAllocationIsReportedAsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
#else
    TempDir tmp;
    const auto file = tmp.file ("long.flac");
    ASSERT_TRUE (trova::test::writeFlac (file, trova::test::toneBuffer (2, 4096, 44100.0), 44100.0, 16));

    // STREAMINFO (bytes 18..25): 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits frames.
    // 192 kHz for 599 s: 115 million stereo frames, about 920 MB of floats.
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 42u);
        auto* b = static_cast<std::uint8_t*> (bytes.getData());
        ASSERT_EQ (std::memcmp (b, "fLaC", 4), 0);
        std::uint64_t v = 0;
        for (int i = 18; i < 26; ++i)
            v = (v << 8) | b[i];
        const std::uint64_t rate = 192000, frames = 599ull * rate;
        v = (rate << 44) | (v & (0xffull << 36)) | frames;
        for (int i = 25; i >= 18; --i, v >>= 8)
            b[i] = (std::uint8_t) (v & 0xff);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    {
        std::unique_ptr<juce::AudioFormatReader> reader (trova::formats().createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, 599 * 192000) << "the claim reaches the cache";
    }

    const auto expected = (trova::tr ("Nicht genug Speicher: ") + "long.flac").toStdString();
    std::fflush (nullptr);
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        long pages = 0;
        if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        const rlim_t cap = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) 256 * 1024 * 1024;
        const rlimit limit { cap, cap };
        if (pages <= 0 || setrlimit (RLIMIT_AS, &limit) != 0)
            _exit (4);

        SampleCache cache;
        juce::String error;
        const auto sample = cache.get (file, error);
        if (sample != nullptr)
            _exit (2);
        if (error.toStdString() != expected)
        {
            std::fprintf (stderr, "error text: %s\n", error.toRawUTF8());
            _exit (3);
        }
        _exit (cache.size() == 0 ? 0 : 5);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "2: decoded anyway, 3: another notice, 4: no cap, 5: an entry stayed";
#endif
}

// A header may claim more than the file holds; an uncompressed file is
// decoded as far as its bytes go instead of being padded to gigabytes.
TEST (SampleCache, TruncatedUncompressedFileKeepsWhatItHas)
{
    TempDir tmp;
    // 2^31 bytes claimed at 4 MHz is under 600 s and under an int-sized buffer.
    ASSERT_TRUE (trova::test::writeRawWav (tmp.file ("cut.wav"), { 1, 4000000, 16, 1, 0x7ffffff0u, 2000 }));

    SampleCache cache;
    juce::String error;
    auto s = cache.get (tmp.file ("cut.wav"), error);
    ASSERT_NE (s, nullptr) << error;
    EXPECT_LE (s->buffer.getNumSamples(), 1022); // (44 header + 2000 data bytes) / 2
    EXPECT_GE (s->buffer.getNumSamples(), 1000);
    EXPECT_NE (s->buffer.getSample (0, 999), 0.0f);
}

// Opening a FIFO blocks until a writer comes; a device may never end.
TEST (SampleCache, SpecialFilesAreNeverOpened)
{
    TempDir tmp;
    const auto fifo = tmp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = tmp.file ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (link, true));

    SampleCache cache;

    for (const auto& f : { fifo, link, juce::File ("/dev/zero"), juce::File ("/dev/null") })
    {
        SCOPED_TRACE (f.getFullPathName().toStdString());
        auto job = std::async (std::launch::async, [&] {
            juce::String error;
            auto s = cache.get (f, error);
            return std::make_pair (s == nullptr, error);
        });

        if (job.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // Free the blocked reader so the test can end, then fail.
            const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close (fd);
            job.wait();
            FAIL() << "get blocked on a special file";
        }

        const auto [refused, error] = job.get();
        EXPECT_TRUE (refused);
        EXPECT_EQ (error, trova::tr ("Kein lesbares Audioformat: ") + f.getFileName());
    }

    EXPECT_EQ (cache.size(), 0u);
}

TEST (SampleCache, ThreadsAskingForOneFileShareOneSample)
{
    TempDir tmp;
    const auto file = tmp.file ("shared.flac");
    ASSERT_TRUE (trova::test::writeFlac (file, trova::test::toneBuffer (2, 200000, 44100.0), 44100.0));

    for (int round = 0; round < 3; ++round)
    {
        SampleCache cache;
        constexpr int numThreads = 6;
        std::latch start (numThreads);
        std::vector<std::shared_ptr<const SampleData>> got (numThreads);
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&, t] {
                start.arrive_and_wait();
                juce::String error;
                got[(size_t) t] = cache.get (file, error);
            });

        for (auto& t : threads)
            t.join();

        ASSERT_NE (got[0], nullptr);
        for (const auto& g : got)
            EXPECT_EQ (g.get(), got[0].get());
        EXPECT_EQ (cache.size(), 1u);
    }
}

TEST (SampleCache, RewrittenFileIsDecodedAnewAndOldOneSweptWhenFree)
{
    TempDir tmp;
    const auto file = tmp.file ("edit.wav");
    SampleCache cache;
    juce::String error;

    ASSERT_TRUE (trova::test::writeWav (file, trova::test::toneBuffer (1, 1000, 44100.0, 0.5f), 44100.0));
    ASSERT_TRUE (trova::test::setModificationTime (file, 1700000000, 100000000));
    auto first = cache.get (file, error);
    ASSERT_NE (first, nullptr) << error;
    EXPECT_EQ (cache.get (file, error).get(), first.get()) << "unchanged file is served from the cache";
    EXPECT_EQ (SampleCache::keyFor (file), file.getFullPathName() + "|1700000000100");

    // Rewritten within the same second: only the sub-second part tells.
    ASSERT_TRUE (trova::test::writeWav (file, trova::test::toneBuffer (1, 1000, 44100.0, 0.25f), 44100.0));
    ASSERT_TRUE (trova::test::setModificationTime (file, 1700000000, 900000000));
    auto second = cache.get (file, error);
    ASSERT_NE (second, nullptr) << error;
    EXPECT_NE (second.get(), first.get());
    EXPECT_NE (second->md5, first->md5);
    EXPECT_NEAR (second->buffer.getMagnitude (0, 0, 1000), 0.25f, 0.01f);
    EXPECT_NEAR (first->buffer.getMagnitude (0, 0, 1000), 0.5f, 0.01f) << "old sample stays intact for its holder";
    EXPECT_EQ (cache.size(), 2u);

    // Held elsewhere (a snapshot still playing it): the sweep keeps it.
    cache.evictUnused();
    EXPECT_EQ (cache.size(), 2u);

    std::weak_ptr<const SampleData> watch = first;
    first.reset();
    cache.evictUnused();
    EXPECT_EQ (cache.size(), 1u);
    EXPECT_TRUE (watch.expired()) << "freed by the sweep";

    second.reset();
    cache.evictUnused();
    EXPECT_EQ (cache.size(), 0u);
}

TEST (SampleCache, KeysOfUnreadableFilesAndTimesBefore1970)
{
    TempDir tmp;
    EXPECT_EQ (SampleCache::keyFor (tmp.file ("gone.wav")), tmp.file ("gone.wav").getFullPathName() + "|0");
    EXPECT_EQ (SampleCache::keyFor (juce::File()), "|0");

    const auto old = tmp.file ("old.wav");
    ASSERT_TRUE (old.replaceWithText ("x"));
    ASSERT_TRUE (trova::test::setModificationTime (old, -2, 500000000));
    // -2 s + 0.5 s, written as seconds * 1000 + nanoseconds / 1e6.
    EXPECT_EQ (SampleCache::keyFor (old), old.getFullPathName() + "|-1500");
}

} // namespace

TEST (SampleCache, DigestOfTheSearchIsTakenOnlyForTheFileItWasWorkedOutFor)
{
    TempDir tmp;
    const auto file = tmp.file ("kick.wav");
    ASSERT_TRUE (trova::test::writeWav (file, trova::test::toneBuffer (1, 2000, 44100.0, 0.5f), 44100.0));
    ASSERT_TRUE (trova::test::setModificationTime (file, 1700000000, 100000000));

    trova::FileDigest known;
    known.md5 = trova::md5OfFile (file, &known.state);
    EXPECT_EQ (known.md5, independentMd5 (file));
    EXPECT_EQ (known.state.size, file.getSize());

    // The file as it was hashed: the digest handed in is the one kept (a marker proves that
    // the file was not hashed again).
    {
        SampleCache cache;
        juce::String error;
        auto marked = known;
        marked.md5 = "0123456789abcdef0123456789abcdef";
        const auto s = cache.get (file, error, marked);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->md5, marked.md5);
    }

    // Rewritten since (other bytes, other time): hashed anew, the stale digest is ignored; the same
    // for a digest without a state and for none at all.
    ASSERT_TRUE (trova::test::writeWav (file, trova::test::toneBuffer (1, 2400, 44100.0, 0.25f), 44100.0));
    ASSERT_TRUE (trova::test::setModificationTime (file, 1700000000, 900000000));
    const auto fresh = independentMd5 (file);
    ASSERT_NE (fresh, known.md5);
    trova::FileDigest stateless;
    stateless.md5 = known.md5;
    for (const auto* digest : { &known, &stateless })
    {
        SampleCache cache;
        juce::String error;
        const auto s = cache.get (file, error, *digest);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->md5, fresh);
        EXPECT_EQ (cache.get (file, error)->md5, fresh);
    }
}

/*
 * Checks how text dragged from a DAW becomes a list of audio files. Text that parses as region XML
 * yields regions with a file name and a frame range, and other text is read line by line as paths
 * or file URLs. A region spanning its whole source resolves to that source, and a shorter one is
 * cut into a WAV in the output folder, while failures are reported by name. Sources come from
 * writeWav, whose samples follow from frame and channel alone, so an excerpt can be compared with
 * the position it claims to come from.
 */
#include "model/DawText.h"
#include "support/TempDir.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace trova;
using trova::test::TempDir;

namespace
{

// A distinct, exactly representable 24-bit value for every frame and channel.
float pattern (juce::int64 frame, int channel)
{
    // The remainder minus 2^19 lies in -524288..524287, and dividing by 2^23 keeps it within
    // ±0.0625. Frame 0 gives -0.0625 in channel 0 and -424285 / 8388608 in channel 1. As 37 is
    // odd, a channel repeats only after 1048576 frames, so an excerpt shifted by a single frame is
    // noticed.
    const auto v = (int) ((frame * 37 + channel * 100003) % (1 << 20)) - (1 << 19);
    return (float) v / 8388608.0f;
}

juce::File writeWav (const juce::File& f, int frames, int channels, double rate)
{
    f.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old one has to go first.
    f.deleteFile();
    auto* out = new juce::FileOutputStream (f);
    juce::WavAudioFormat wav;
    // On success the writer owns the stream. Its destructor finishes the file when this function
    // returns, before a caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (out, rate, (unsigned) channels, 24, {}, 0));
    EXPECT_NE (w, nullptr);
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, pattern (i, c));
    w->writeFromAudioSampleBuffer (b, 0, frames);
    return f;
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& f)
{
    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the final argument deletes it when the format is not
    // recognised. The result is then null, which callers have to check.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (f.createInputStream().release(), true));
}

// Both parts are inserted as they are, so a name must not contain XML special characters. An empty
// startEnd makes a region without bounds.
juce::String regionXml (const juce::String& filename, const juce::String& startEnd)
{
    return "<?xml version=\"1.0\"?>\n<vst-xml><Track><Region><FileName>" + filename + "</FileName>" + startEnd
         + "</Region></Track></vst-xml>";
}

// Bounds are frames, and the end is exclusive: 48000 to 96000 is 48000 frames.
juce::String se (juce::int64 s, juce::int64 e)
{
    return "<start>" + juce::String (s) + "</start><end>" + juce::String (e) + "</end>";
}

// Looks only at the folder's top level and skips directories. Hidden files count too, so a
// leftover temporary file would show up.
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles, "*");
}

} // namespace

TEST (DawText, PathsFromPlainText)
{
    TempDir t;
    const auto a = t.file ("a b.wav");
    a.replaceWithText ("x");
    const auto dir = t.file ("folder");
    dir.createDirectory();
    const auto base = t.dir().getFullPathName();

    // Mixes CRLF, lone CR and LF, two kinds of quotes, and blanks around a line, all of which have
    // to be stripped or split before a path is recognised.
    const auto text = "  \"" + a.getFullPathName() + "\"  \r\n"
                    + "file://" + base + "/a%20b.wav\r"
                    + "relative/x.wav\n"
                    + "'" + dir.getFullPathName() + "'\n"
                    + base + "/missing.wav\n"
                    + "file://localhost" + base + "/la%C3%BCt.wav\n"
                    + "FILE://" + base + "/upper.wav\n"
                    + "file://server/share/x.wav\n"        // another machine
                    + "file://" + base + "/bad%zz.wav\n"   // malformed escape
                    + "file://" + base + "/bad%2.wav\n"    // escape cut short
                    + "file://" + base + "/nul%00.wav\n"   // escaped NUL
                    + "file://" + base + "/bad%FF.wav\n"   // not UTF-8
                    + "file://" + base + "/q.wav?x=1#y\n"  // query and fragment are not the path
                    + "https://example.invalid/x.wav\n\n";

    const auto paths = pathsFromDroppedText (text);
    // The plain path to missing.wav is dropped because nothing exists there, while the URLs to
    // laüt.wav, upper.wav and q.wav are kept although those files do not exist either. The same
    // file named twice stays twice, and line order is preserved.
    EXPECT_EQ (paths, juce::StringArray (std::initializer_list<juce::String> { a.getFullPathName(), a.getFullPathName(), dir.getFullPathName(),
                                           base + juce::String::fromUTF8 ("/la\xc3\xbct.wav"), base + "/upper.wav",
                                           base + "/q.wav" }));
}

// Found by the DAW text fuzz target: the framework's File drops a ".." together with the
// root before it, so "/../x" named x in the working directory and "/../~x" a home folder.
// A dragged path means what the system means: "/.." is "/", and "~" is expanded before
// "." and ".." are resolved.
TEST (DawText, DotDotInPathsMeansWhatTheSystemMeans)
{
    TempDir t;
    const auto a = t.file ("a b.wav");
    a.replaceWithText ("x");
    const auto full = a.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Percent escapes are decoded before dots are resolved: in the second case %2E%2E removes "z",
    // and the two earlier ".." remove "y" and "x", leaving /w.wav. A tilde means a home folder
    // only at the very start of a region's name. In a URL, or after "/../", it is an ordinary
    // character. An unknown user gives an empty file.
    const struct { const char* what; juce::File got; juce::File want; } cases[] = {
        { "URL above the root", fileFromFileUrl ("file:///../~~"), juce::File ("/~~") },
        { "URL with dots", fileFromFileUrl ("file:///x/./y/../../z/%2E%2E/w.wav"), juce::File ("/w.wav") },
        { "URL with a tilde", fileFromFileUrl ("file:///../~/x.wav"), juce::File ("/~/x.wav") },
        { "region above the root", parseVstXml ("<vst-xml><region><filename>/../~/x.wav</filename></region></vst-xml>").at (0).file,
          juce::File ("/~/x.wav") },
        { "region in the home folder's parent",
          parseVstXml ("<vst-xml><region><filename>~/../x.wav</filename></region></vst-xml>").at (0).file,
          home.getParentDirectory().getChildFile ("x.wav") },
        { "region of an unknown user",
          parseVstXml ("<vst-xml><region><filename>~no-such-user-here/x.wav</filename></region></vst-xml>").at (0).file, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got.getFullPathName(), c.want.getFullPathName()) << c.what;

    // the same file by a path above the root and a path through a sibling; each given as
    // the full path the framework reads back unchanged
    const auto paths = pathsFromDroppedText ("/.." + full + "\n" + t.dir().getFullPathName() + "/nothing/../a b.wav\n/../"
                                             + t.dir().getFileName() + "-not-here");
    // The third line resolves to a name directly under the root that does not exist, so it is
    // dropped. "nothing" was never created: the ".." after it is resolved in the text, without
    // looking at the disk.
    EXPECT_EQ (paths, juce::StringArray (full, full));
    EXPECT_EQ (fileFromFileUrl ("file:///../~~").getFullPathName(), "/~~"); // the fuzz corpus' regress-file-url-above-root.txt
}

TEST (DawText, UsefulDropText)
{
    TempDir t;
    const auto wav = t.file ("s.WAV");
    wav.replaceWithText ("x");
    const auto txt = t.file ("n.txt");
    txt.replaceWithText ("x");
    // A pipe with an audio extension shows that the name alone is not enough: the path must also
    // lead to a regular file.
    const auto fifo = t.file ("p.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // An XML region counts even without a file name, but a track without a region does not. The
    // preset URL counts although nothing exists there, in line with URLs being kept unchecked in
    // the path list.
    const struct { juce::String text; bool useful; } cases[] = {
        { "<vst-xml><track/></vst-xml>", false },
        { "<vst-xml><region/></vst-xml>", true },
        { "<VST-XML><region/></VST-XML>\n" + wav.getFullPathName(), true }, // not region XML: a path line
        { t.dir().getFullPathName(), true },
        { wav.getFullPathName(), true },
        { txt.getFullPathName(), false },
        { fifo.getFullPathName(), false },
        { "file://" + t.dir().getFullPathName() + "/nowhere.trovazelle", true },
        { "hello", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isUsefulDropText (c.text), c.useful) << c.text;
}

TEST (DawText, ParsesRegionsInDocumentOrder)
{
    // Tag names match in any case. Of the first region only its first filename counts, and the
    // region nested inside it is not reported separately. The region with an empty filename is
    // skipped, which leaves four results.
    const auto text = juce::String (
        "<vst-xml><A><REGION><filename> /s/one.wav </filename><filename>/s/ignored.wav</filename>"
        "<Start>12abc</Start><End>-5</End><region><filename>/s/inner.wav</filename></region></REGION>"
        "<b><c><region><FileName>file:///s/two%20x.wav</FileName><start>0</start></region></c></b></A>"
        "<region><filename></filename><start>5</start></region>"
        "<region><filename>vstsound://lib/Kicks/Kick 3</filename><start>-9</start><end>99999999999999999999999</end></region>"
        "<region><filename>~/three.wav</filename><start>+7</start><end></end></region></vst-xml>");

    const auto r = parseVstXml (text);
    ASSERT_EQ (r.size(), 4u);
    EXPECT_EQ (r[0].filename, "/s/one.wav");
    EXPECT_EQ (r[0].file, juce::File ("/s/one.wav"));
    // Digits are read up to the first other character, so "12abc" is 12.
    EXPECT_EQ (r[0].start, 12);
    EXPECT_EQ (r[0].end, -5);
    EXPECT_EQ (r[1].file, juce::File ("/s/two x.wav"));
    EXPECT_EQ (r[1].start, 0);
    // A missing end reads as -1, unlike the empty end element of the last region, which reads as
    // 0.
    EXPECT_EQ (r[1].end, -1);
    EXPECT_EQ (r[2].file, juce::File());
    // A negative start becomes 0, whereas the first region's end of -5 is kept as it is.
    EXPECT_EQ (r[2].start, 0);
    // A number too large for 64 bits is held at the maximum instead of wrapping around.
    EXPECT_EQ (r[2].end, std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (r[3].file, juce::File ("~/three.wav"));
    EXPECT_EQ (r[3].start, 7);
    EXPECT_EQ (r[3].end, 0);

    // An unclosed document gives no regions at all, not the ones read up to the break.
    EXPECT_TRUE (parseVstXml ("<vst-xml><region><filename>/a.wav</filename>").empty());
    EXPECT_TRUE (parseVstXml ("").empty());
}

TEST (DawText, WholeFileRegionNeedsNoExcerpt)
{
    TempDir t;
    const auto src = writeWav (t.file ("src/Loop.wav"), 1000, 2, 44100);
    const auto out = t.file ("out");

    // All four bounds cover the 1000 frames: none given, an exact range, an end of 5000 cut back
    // to the file's length, and a start of -3 raised to 0 with no end.
    for (const auto& startEnd : { juce::String(), se (0, 1000), se (0, 5000), juce::String ("<start>-3</start>") })
    {
        const auto r = resolveDroppedText (regionXml (src.getFullPathName(), startEnd), out);
        EXPECT_EQ (r.files, juce::StringArray (src.getFullPathName())) << startEnd;
        EXPECT_TRUE (r.unresolved.isEmpty());
    }
    // The output folder is created only once an excerpt has to be written.
    EXPECT_FALSE (out.exists());
}

TEST (DawText, ExcerptHoldsTheSourceRangeAndIsReused)
{
    TempDir t;
    const auto src = writeWav (t.file ("src/Snare.wav"), 120000, 2, 48000);
    const auto out = t.file ("Aus der DAW");
    // The output folder has spaces in its name, and the source arrives as a URL, so this also
    // takes the escaped form through the XML route.
    const auto xml = regionXml ("file://" + src.getFullPathName().replace (" ", "%20"), se (48000, 96000));

    auto r = resolveDroppedText (xml, out);
    // The name is the source's base name plus the range. This is how a later drag finds the same
    // excerpt.
    const auto excerpt = out.getChildFile ("Snare 48000-96000.wav");
    ASSERT_EQ (r.files, juce::StringArray (excerpt.getFullPathName()));
    EXPECT_TRUE (r.unresolved.isEmpty());

    {
        auto ex = openWav (excerpt);
        ASSERT_NE (ex, nullptr);
        EXPECT_EQ (ex->lengthInSamples, 48000);
        EXPECT_EQ (ex->numChannels, 2u);
        EXPECT_EQ (ex->sampleRate, 48000.0);
        EXPECT_EQ (ex->bitsPerSample, 24u);
        juce::AudioBuffer<float> b (2, 48000);
        ex->read (&b, 0, 48000, 0, true, true);
        // Frame i of the excerpt has to equal source frame 48000 + i. Exact comparison works
        // because each value fits into 24 bits and the sample rate is unchanged.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 48000; i += 7)
                ASSERT_EQ (b.getSample (c, i), pattern (48000 + i, c)) << c << " " << i;
    }

    // The same drag again reuses the file untouched.
    const juce::Time old (2001, 0, 1, 0, 0);
    // Back-dating the file reveals a rewrite, which would set a current time.
    excerpt.setLastModificationTime (old);
    r = resolveDroppedText (xml, out);
    EXPECT_EQ (r.files, juce::StringArray (excerpt.getFullPathName()));
    EXPECT_EQ (excerpt.getLastModificationTime(), old);

    // A file of that name that is not the excerpt (truncated, other length) is rewritten.
    excerpt.replaceWithText ("not audio");
    r = resolveDroppedText (xml, out);
    EXPECT_EQ (r.files, juce::StringArray (excerpt.getFullPathName()));
    auto ex = openWav (excerpt);
    ASSERT_NE (ex, nullptr);
    EXPECT_EQ (ex->lengthInSamples, 48000);
    EXPECT_EQ (filesIn (out), 1); // no temporary file left behind
}

TEST (DawText, ExcerptBoundsAndChannels)
{
    TempDir t;
    const auto out = t.file ("out");
    const auto stereo = writeWav (t.file ("St.wav"), 3000, 2, 44100);
    const auto mono = writeWav (t.file ("Mo.wav"), 3000, 1, 22050);
    const auto six = writeWav (t.file ("Six.wav"), 3000, 6, 96000);

    // The name carries the clamped range: asking for 1000 to 999999 of a 3000-frame file gives
    // "1000-3000" and 2000 frames. The range 100 to 116 has 16 frames, and one frame less fails in
    // FailedRegionsAreNamed.
    const struct { juce::File src; juce::int64 s, e; juce::String name; juce::int64 frames; int channels; } cases[] = {
        { stereo, 1000, 999999, "St 1000-3000.wav", 2000, 2 },  // end clamped to the file's end
        { stereo, 100, 116, "St 100-116.wav", 16, 2 },          // the shortest excerpt
        { mono, 10, 2000, "Mo 10-2000.wav", 1990, 1 },
        { six, 0, 500, "Six 0-500.wav", 500, 2 },               // first two channels
    };
    for (const auto& c : cases)
    {
        const auto r = resolveDroppedText (regionXml (c.src.getFullPathName(), se (c.s, c.e)), out);
        ASSERT_EQ (r.files, juce::StringArray (out.getChildFile (c.name).getFullPathName())) << c.name;
        auto ex = openWav (out.getChildFile (c.name));
        ASSERT_NE (ex, nullptr);
        EXPECT_EQ (ex->lengthInSamples, c.frames);
        EXPECT_EQ ((int) ex->numChannels, c.channels);
        // The excerpt keeps its source's rate, so a fixed output rate would fail for two of the
        // three files.
        EXPECT_EQ (ex->sampleRate, (c.src == mono ? 22050.0 : c.src == six ? 96000.0 : 44100.0));
        juce::AudioBuffer<float> b (c.channels, (int) c.frames);
        ex->read (b.getArrayOfWritePointers(), c.channels, 0, (int) c.frames);
        // The last frame shows an end that is off by one: for "St 1000-3000", excerpt frame 1999
        // must be source frame 2999.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (b.getSample (ch, (int) c.frames - 1), pattern (c.s + c.frames - 1, ch));
    }
}

TEST (DawText, FailedRegionsAreNamed)
{
    TempDir t;
    const auto out = t.file ("out");
    const auto src = writeWav (t.file ("Kick.wav"), 3000, 2, 44100);
    const auto junk = t.file ("Junk.wav");
    junk.replaceWithText ("RIFF but not really");
    // Opening a pipe that has no writer blocks, so it has to be rejected before anything reads it,
    // or this test would hang.
    const auto fifo = t.file ("Pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto txt = t.file ("Notes.txt");
    txt.replaceWithText ("x");

    // The last two regions name a readable file but an unusable range: 100 to 115 is 15 frames,
    // one too few, and 2000 to 10 ends before it starts.
    const auto text = "<vst-xml>"
        "<region><filename>vstsound://ABC/Drums/Kick 3</filename></region>"
        "<region><filename>relative/Name.wav</filename></region>"
        "<region><filename>" + t.file ("Gone.wav").getFullPathName() + "</filename></region>"
        "<region><filename>" + t.dir().getFullPathName() + "</filename></region>"
        "<region><filename>" + txt.getFullPathName() + "</filename></region>"
        "<region><filename>" + fifo.getFullPathName() + "</filename><start>10</start></region>"
        "<region><filename>" + junk.getFullPathName() + "</filename></region>"
        "<region><filename>" + src.getFullPathName() + "</filename><start>100</start><end>115</end></region>"
        "<region><filename>" + src.getFullPathName() + "</filename><start>2000</start><end>10</end></region>"
        "</vst-xml>";

    const auto r = resolveDroppedText (text, out);
    EXPECT_TRUE (r.files.isEmpty());
    // Each failure is named by the last part of its path, in document order and with repeats kept,
    // so Kick.wav appears twice.
    EXPECT_EQ (r.unresolved, juce::StringArray (std::initializer_list<juce::String> { "Kick 3", "Name.wav", "Gone.wav", t.dir().getFileName(), "Notes.txt",
                                                  "Pipe.wav", "Junk.wav", "Kick.wav", "Kick.wav" }));
    // Nine names but three details, so the two lists cannot be paired by index.
    EXPECT_EQ (r.details.size(), 3);
    EXPECT_FALSE (out.exists());
}

TEST (DawText, WriteFailuresLeaveNothingBehind)
{
    TempDir t;
    const auto src = writeWav (t.file ("Tom.wav"), 3000, 1, 44100);
    const auto xml = regionXml (src.getFullPathName(), se (100, 900));

    // The folder cannot be made: a file stands where it should be.
    const auto blocker = t.file ("blocker");
    // Creating a folder below a regular file fails, whatever rights the test runs with.
    blocker.replaceWithText ("x");
    auto r = resolveDroppedText (xml, blocker.getChildFile ("sub"));
    EXPECT_TRUE (r.files.isEmpty());
    // A failed write is reported under the source's name, not the excerpt's.
    EXPECT_EQ (r.unresolved, juce::StringArray ("Tom.wav"));
    ASSERT_EQ (r.details.size(), 1);

    // The excerpt cannot be moved into place: a folder has its name.
    const auto out = t.file ("out");
    // The inner "keep" makes the blocking folder non-empty, so it can be neither replaced by a
    // rename nor removed as an empty directory.
    out.getChildFile ("Tom 100-900.wav/keep").createDirectory();
    r = resolveDroppedText (xml, out);
    EXPECT_TRUE (r.files.isEmpty());
    EXPECT_EQ (r.unresolved, juce::StringArray ("Tom.wav"));
    EXPECT_EQ (filesIn (out), 0); // the temporary file is gone
}

TEST (DawText, NonRegionTextFallsBackToPaths)
{
    TempDir t;
    const auto a = t.file ("a.wav");
    a.replaceWithText ("x");
    // The unclosed XML yields no regions, so the text is read as lines: the first is no path, and
    // the second names an existing file.
    const auto r = resolveDroppedText ("<vst-xml><region>\n" + a.getFullPathName() + "\n", t.file ("out"));
    EXPECT_EQ (r.files, juce::StringArray (a.getFullPathName()));
    EXPECT_TRUE (r.unresolved.isEmpty());
}

// Arbitrary text dragged in from a DAW or a file manager: path lines, file URLs
// and region XML. Regions may name the fixture files below, so the excerpt
// writer runs on fuzzed positions too.
//
// Each fuzz process (libFuzzer's -jobs/-workers start several) has a fixture folder
// of its own, made with mkdtemp and removed at exit, so that workers never delete
// each other's files (a crash removes it too). Inputs name the fixtures as /tmp/trovalin-fuzz/...; that
// prefix is replaced with the process's folder before the text is read.
#include "model/DawText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

const char* const fixturePlaceholder = "/tmp/trovalin-fuzz";

juce::File fixtureFolder;

void removeFixtures()
{
    if (fixtureFolder != juce::File())
        fixtureFolder.deleteRecursively();
}

void require (bool ok, const char* what)
{
    if (! ok)
    {
        fprintf (stderr, "DAW text invariant broken: %s\n", what);
        removeFixtures();
        std::abort();
    }
}

// A path the framework reads back as itself: absolute, nothing left to resolve.
bool isPlainAbsolute (const juce::File& f)
{
    const auto path = f.getFullPathName();
    return path.startsWithChar ('/') && juce::File (path).getFullPathName() == path && ! path.contains ("/../")
        && ! path.endsWith ("/..") && ! path.contains ("/./") && ! path.endsWith ("/.");
}

void writeFixture (const juce::File& file, int frames, int channels)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                     (unsigned) channels, 16, {}, 0));
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, (float) ((i * 7 + c) % 200) / 200.0f - 0.5f);
    w->writeFromAudioSampleBuffer (b, 0, frames);
}

juce::File makeFixtureFolder()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/trovalin-fuzz-XXXXXX";
    require (mkdtemp (pattern.data()) != nullptr, "fixture folder can be made");
    return juce::File (juce::String::fromUTF8 (pattern.c_str()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixtureFolder = makeFixtureFolder();
    std::atexit (removeFixtures);
    __sanitizer_set_death_callback (removeFixtures);

    // Keep the settings the translation reads away from the user's own.
    setenv ("HOME", fixtureFolder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", fixtureFolder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    static juce::ScopedJuceInitialiser_GUI juceInit;

    writeFixture (fixtureFolder.getChildFile ("Loop.wav"), 3000, 2);
    writeFixture (fixtureFolder.getChildFile ("Mono.wav"), 500, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size)
                          .replace (fixturePlaceholder, fixtureFolder.getFullPathName());

    for (const auto& p : trova::pathsFromDroppedText (text))
        require (isPlainAbsolute (juce::File (p)) && juce::File (p).getFullPathName() == p, "paths are plain absolute paths");

    juce::ignoreUnused (trova::isUsefulDropText (text));

    const auto url = trova::fileFromFileUrl (text.upToFirstOccurrenceOf ("\n", false, false));
    require (url == juce::File() || isPlainAbsolute (url), "file URL is a plain absolute path");

    const auto regions = trova::parseVstXml (text);
    for (const auto& r : regions)
        require (r.filename.isNotEmpty() && r.start >= 0 && (r.file == juce::File() || isPlainAbsolute (r.file)), "region fields");

    const auto out = fixtureFolder.getChildFile ("out");
    const auto drop = trova::resolveDroppedText (text, out);

    // Plain path lines need not exist; only what regions gave is checked.
    if (text.contains ("<vst-xml") && ! regions.empty())
    {
        require (drop.files.size() + drop.unresolved.size() == (int) regions.size(), "one result per region");

        juce::WavAudioFormat wav;
        for (const auto& f : drop.files)
        {
            const juce::File file (f);
            if (file.getParentDirectory() != out)
                continue;

            auto stream = file.createInputStream();
            require (stream != nullptr, "excerpt exists");
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
            require (reader != nullptr && reader->lengthInSamples >= trova::minExcerptFrames, "excerpt readable");
        }
    }

    out.deleteRecursively();
    return 0;
}

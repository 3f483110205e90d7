// Arbitrary text dragged in from a DAW or a file manager: path lines, file URLs
// and region XML. Regions may name the fixture file below, so the excerpt
// writer runs on fuzzed positions too.
#include "model/DawText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{

const juce::File fixtureFolder ("/tmp/trovalin-fuzz");

void require (bool ok, const char* what)
{
    if (! ok)
    {
        fprintf (stderr, "DAW text invariant broken: %s\n", what);
        std::abort();
    }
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

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Keep the settings the translation reads away from the user's own.
    fixtureFolder.createDirectory();
    setenv ("HOME", fixtureFolder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", fixtureFolder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    static juce::ScopedJuceInitialiser_GUI juceInit;

    writeFixture (fixtureFolder.getChildFile ("Loop.wav"), 3000, 2);
    writeFixture (fixtureFolder.getChildFile ("Mono.wav"), 500, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);

    for (const auto& p : trova::pathsFromDroppedText (text))
        require (p.startsWithChar ('/') || p.startsWithChar ('~'), "paths are absolute");

    juce::ignoreUnused (trova::isUsefulDropText (text));

    const auto url = trova::fileFromFileUrl (text.upToFirstOccurrenceOf ("\n", false, false));
    require (url == juce::File() || url.getFullPathName().startsWithChar ('/'), "file URL is absolute");

    const auto regions = trova::parseVstXml (text);
    for (const auto& r : regions)
        require (r.filename.isNotEmpty() && r.start >= 0, "region fields");

    const auto out = fixtureFolder.getChildFile ("out");
    const auto drop = trova::resolveDroppedText (text, out);

    if (text.contains ("<vst-xml") && ! regions.empty())
        require (drop.files.size() + drop.unresolved.size() == (int) regions.size(), "one result per region");

    juce::WavAudioFormat wav;
    for (const auto& f : drop.files)
    {
        const juce::File file (f);
        if (file.getParentDirectory() != out)
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        require (reader != nullptr && reader->lengthInSamples >= trova::minExcerptFrames, "excerpt readable");
    }

    out.deleteRecursively();
    return 0;
}

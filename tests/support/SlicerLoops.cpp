/*
 * Gives slicer tests their loops, either wrapped from a buffer in memory or decoded from an
 * installed package.
 */
#include "support/SlicerLoops.h"

#include "model/SampleCache.h"

namespace trova::test
{

std::shared_ptr<const SampleData> sampleFrom (juce::AudioBuffer<float> buffer, double rate, const juce::String& path)
{
    auto s = std::make_shared<SampleData>();
    s->buffer = std::move (buffer);
    s->sampleRate = rate;
    s->path = path;
    // Computed from s->buffer, since the parameter has been moved from.
    s->peaks = computePeaks (s->buffer);
    return s;
}

juce::File sonicPiLoopFile (const juce::String& name)
{
    return juce::File ("/usr/share/sonic-pi/samples").getChildFile (name + ".flac");
}

std::shared_ptr<const SampleData> sonicPiLoop (const juce::String& name)
{
    const auto file = sonicPiLoopFile (name);
    if (! file.existsAsFile())
        return nullptr;
    SampleCache cache;
    juce::String error;
    // The cache is local to this call; the shared pointer keeps the sample alive after it. The
    // error text is dropped.
    return cache.get (file, error);
}

} // namespace trova::test

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstdint>

namespace trova::test
{

// A test signal: every channel a sine of its own frequency (440 Hz times
// channel + 1) at the given level, so channels can be told apart.
juce::AudioBuffer<float> toneBuffer (int numChannels, int numSamples, double sampleRate, float level = 0.5f);

// Writers through JUCE's own encoders; the parent folder is created. Return
// false when the file could not be written.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 16);
bool writeAiff (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 16);
bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits = 16);
bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

// MP3 through the external "lame" encoder (from a temporary WAV).
bool lameAvailable();
bool writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

// A hand-made RIFF/WAVE file whose header says what the caller wants,
// whatever follows: the "data" chunk claims claimedDataBytes while only
// actualDataBytes bytes (a ramp) are written. For crafted and broken headers.
struct WavHeader
{
    int channels = 1;
    std::uint32_t sampleRate = 44100;
    int bits = 16;
    int formatTag = 1; // 1 PCM, 3 float
    std::uint32_t claimedDataBytes = 0;
    std::uint32_t actualDataBytes = 0;
};
bool writeRawWav (const juce::File& file, const WavHeader& header);

// 32-bit float WAV with exactly these sample values (NaN and infinities too).
bool writeFloatWav (const juce::File& file, const float* samples, int numSamples, std::uint32_t sampleRate);

// Sets the file's modification time with nanosecond resolution.
bool setModificationTime (const juce::File& file, std::int64_t seconds, long nanoseconds);

// Real sample files from the system's drum kits (Debian's hydrogen-data),
// found at run time; empty when the package is not installed. Sorted by path.
juce::Array<juce::File> systemDrumSamples (const juce::String& extension, int maxFiles = 4);

} // namespace trova::test

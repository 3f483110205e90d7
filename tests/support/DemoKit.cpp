/*
 * Builds repeatable kits from arithmetic on the cell index, with no files read. demoKit walks the
 * cells in order and picks colour, range, mute and content by remainders of different divisors, so
 * the traits mix and the same size gives the same kit. demoSample makes the audio for its sample
 * cells and for those of fillEveryCell, which works on the caller's kit.
 */
#include "support/DemoKit.h"

#include "model/SampleCache.h"

#include <cmath>

namespace trova::test
{

std::shared_ptr<const SampleData> demoSample (int variant, double seconds)
{
    auto data = std::make_shared<SampleData>();
    const int n = juce::jmax (64, (int) (seconds * 44100.0));
    data->buffer.setSize (1, n);
    data->sampleRate = 44100.0;
    // Variants 0 to 8 run from 60 to 356 Hz, then the pitches repeat. Seeding the noise with
    // variant + 1 keeps the hiss the same on every run.
    const double freq = 60.0 + 37.0 * (variant % 9);
    const double decay = 3.0 + (variant % 5) * 4.0;
    juce::Random noise (variant + 1);
    auto* out = data->buffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / 44100.0;
        const double body = std::sin (juce::MathConstants<double>::twoPi * freq * t);
        const double hiss = variant % 3 == 1 ? noise.nextFloat() * 2.0 - 1.0 : 0.0;
        out[i] = (float) ((0.8 * body + 0.5 * hiss) * std::exp (-decay * t));
    }
    data->path = "/demo/sample-" + juce::String (variant) + ".wav";
    data->md5 = juce::String::toHexString (variant).paddedLeft ('0', 32);
    data->peaks = computePeaks (data->buffer);
    return data;
}

Kit demoKit (int rows, int columns)
{
    static const char* names[] = { "Kick", "Snare", "HiHat zu", "HiHat offen", "Clap", "Tom tief", "Tom hoch",
                                   "Crash", "Ride", "Rimshot", "Shaker", "Cowbell", "Conga", "Бочка",
                                   "大鼓", "Perc Loop 128 BPM" };
    Kit kit;
    kit.rows = rows;
    kit.columns = columns;
    const int n = juce::jmin (rows * columns, kNumCells);
    for (int i = 0; i < n; ++i)
    {
        auto& c = kit.cells[(size_t) i];
        c.keyLow = c.keyHigh = juce::jmin (127, kFirstDefaultKey + i);
        // Index 4, 13, 22 and so on span up to twelve keys, so they overlap the cells after them.
        if (i % 9 == 4)
            c.keyHigh = juce::jmin (127, c.keyLow + 11);
        c.colour = i % 13;
        c.mute = i % 11 == 3;
        c.solo = i % 13 == 5;

        if (i % 23 == 22)
            continue; // empty, keyed
        if (i % 19 == 18)
        {
            c.name = juce::String::fromUTF8 ("Platz für Fills");
            continue; // empty with a name of its own
        }
        if (i % 7 == 6)
        {
            c.source = Source::synth;
            continue;
        }

        Layer layer;
        const auto name = juce::String::fromUTF8 (names[(size_t) i % (sizeof (names) / sizeof (names[0]))]);
        layer.ref.file = name + " " + juce::String (i + 1).paddedLeft ('0', 2) + ".wav";
        layer.ref.path = "/demo/" + layer.ref.file;
        // Indices 9, 26, 43, 60 and 77 get here. 94 and 111 match as well, but have already left
        // the loop body as a named empty cell and a synth cell.
        if (i % 17 == 9)
            layer.missing = true; // referenced, not found
        else
            layer.sample = demoSample (i);
        c.layers.push_back (layer);
        if (i % 5 == 0)
            c.name = name;
    }
    return kit;
}

void fillEveryCell (Kit& kit)
{
    kit.rows = 8;
    kit.columns = 16;
    for (int i = 0; i < kNumCells; ++i)
    {
        auto& c = kit.cells[(size_t) i];
        c.name = "Drum " + juce::String (i + 1);
        // The clamp is reached at index 91, so the cells from there on share key 127.
        c.keyLow = c.keyHigh = juce::jmin (127, 36 + i);
        c.colour = i % 13;
        Layer layer;
        layer.ref.file = c.name + ".wav";
        layer.sample = demoSample (i % 16);
        // Appended to the layers already there, so the kit should come in without any.
        c.layers.push_back (layer);
    }
}

} // namespace trova::test

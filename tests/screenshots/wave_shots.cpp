// The waveform editor at its design size (592 x 168): a sample whole and zoomed in (grid labels,
// a value bubble), Gate with its note-off mark, One-Shot, reverse, a drum-synth cell, a missing
// sample, an empty cell, a browser sample previewed in the cell, and a number field being typed in.
#include "screenshots/Screenshots.h"

#include "model/SampleCache.h"
#include "processor/TrovalinProcessor.h"
#include "ui/wave/WaveEditor.h"

#include <cmath>
#include <random>

namespace
{
using trova::P;
using trova::shots::Context;
using H = WaveEditor::Handle;

constexpr int width = 592, height = 168;

// A short break: four hits of a pitched, decaying body with some noise, a little wider on the
// right channel.
std::shared_ptr<const trova::SampleData> breakLoop (const juce::String& path, double seconds = 1.5)
{
    // With the default 1.5 seconds n is 66150; the 0.9 seconds of the preview give 39690.
    constexpr double rate = 44100.0;
    auto s = std::make_shared<trova::SampleData>();
    const int n = (int) (seconds * rate);
    s->buffer.setSize (2, n);
    s->buffer.clear();
    // The seed is fixed, so calls of the same length get the same noise and the picture stays the
    // same from run to run.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double hits[] = { 0.0, 0.375, 0.5625, 1.125 };
    const double levels[] = { 0.95, 0.55, 0.4, 0.75 };
    for (int h = 0; h < 4; ++h)
    {
        // Hit times are written for a 1.5 second loop and scaled to the real length: 0.375 is a
        // quarter of the way in, so at 0.9 seconds that hit moves to 0.225. The decays below run
        // in real seconds and don't shrink with it.
        const int from = (int) (hits[h] / 1.5 * n);
        double phase = 0.0;
        // Each hit rings on to the end of the buffer, so later hits are added on top of its tail.
        for (int i = from; i < n; ++i)
        {
            const double t = (i - from) / rate;
            const double f = 50.0 + 180.0 * std::exp (-t * 30.0);
            // The pitch falls from 230 Hz towards 50 Hz, so the phase is summed sample by sample.
            // Computing it as frequency times t would bend the glide.
            phase += 2.0 * juce::MathConstants<double>::pi * f / rate;
            const double body = std::sin (phase) * std::exp (-t * 7.0);
            const double hiss = noise (rng) * 0.35 * std::exp (-t * 40.0);
            const float v = (float) (levels[h] * (body + hiss));
            s->buffer.addSample (0, i, v);
            s->buffer.addSample (1, i, v * 0.9f + (float) hiss * 0.1f);
        }
    }
    // Overlapping hits can add up beyond full scale. Clamping must come before computePeaks, or
    // the peaks would not match the samples.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            s->buffer.setSample (ch, i, juce::jlimit (-1.0f, 1.0f, s->buffer.getSample (ch, i)));
    s->sampleRate = rate;
    s->path = path;
    s->peaks = trova::computePeaks (s->buffer);
    return s;
}

// What a view varies; fields it leaves alone keep these defaults. editorFor copies the numbers
// into the cell's parameters without converting them.
struct Setup
{
    // All layers share one sample, so a higher count adds layers but no audio data.
    int layers = 1;
    float start = 0.0f, end = 1.0f;
    float attack = 0.2f, hold = 0.0f, decay = 300.0f, sustain = 1.0f, release = 80.0f;
    bool gate = false, reverse = false;
};

// Puts the loop into `cell` with the given envelope and region and shows it.
std::unique_ptr<WaveEditor> editorFor (Context& c, int cell, const Setup& s, const juce::String& file)
{
    auto& p = c.processor();
    {
        // The kit is locked just for this block and is free again before the editor is built and
        // refreshed.
        auto k = p.lockKit();
        auto& target = k->kit.cells[(size_t) cell];
        target.source = trova::Source::sample;
        // The processor is shared between views, so old layers are dropped first. Whatever isn't
        // assigned in this block, such as the cell's name, stays as it was.
        target.layers.clear();
        const auto sample = breakLoop ("/Samples/Drums/" + file);
        for (int i = 0; i < s.layers; ++i)
        {
            trova::Layer l;
            l.sample = sample;
            l.ref.path = sample->path;
            l.ref.file = file;
            target.layers.push_back (l);
        }
        target[P::start] = s.start;
        target[P::end] = s.end;
        target[P::attack] = s.attack;
        target[P::hold] = s.hold;
        target[P::decay] = s.decay;
        target[P::sustain] = s.sustain;
        target[P::release] = s.release;
        // Switches are stored as floats: 1 selects Gate, 0 One-Shot.
        target[P::envMode] = s.gate ? 1.0f : 0.0f;
        target[P::reverse] = s.reverse ? 1.0f : 0.0f;
    }
    auto wave = std::make_unique<WaveEditor> (p);
    // cellIndex is set before refresh, so that the first refresh already works on the right cell.
    wave->cellIndex = cell;
    wave->refresh();
    return wave;
}

const trova::shots::Register whole ("wave.sample", width, height, [] (Context& c)
{
    Setup s;
    s.layers = 3;
    s.start = 0.04f;
    s.end = 0.9f;
    s.attack = 12.0f;
    s.hold = 60.0f;
    s.decay = 500.0f;
    s.sustain = 0.45f;
    return editorFor (c, 0, s, "Break 92 bpm.wav");
});

// editorFor has already refreshed once without auto zoom, so the view needs the second refresh
// after the flag is set.
const trova::shots::Register zoomed ("wave.zoomed", width, height, [] (Context& c)
{
    Setup s;
    s.start = 0.02f;
    s.end = 0.3f;
    s.attack = 8.0f;
    s.hold = 30.0f;
    s.decay = 180.0f;
    s.sustain = 0.35f;
    auto wave = editorFor (c, 1, s, "Break 92 bpm.wav");
    wave->autoZoom = true;
    // The button is switched without a notification, so its callback doesn't run; that is why the
    // flag is set by hand above. Keep the two in step.
    wave->autoZoomButton.setToggleState (true, juce::dontSendNotification);
    wave->refresh(); // fitted to the markers
    // Hover and playhead are written straight into the editor, as no mouse moves and nothing
    // plays. 0.12 lies between the start of 0.02 and the end of 0.3.
    wave->hoverHandle = H::decaySustain;
    wave->playhead = 0.12f;
    return wave;
});

const trova::shots::Register gate ("wave.gate", width, height, [] (Context& c)
{
    Setup s;
    s.end = 0.35f;
    s.attack = 4.0f;
    s.decay = 120.0f;
    s.sustain = 0.6f;
    s.release = 140.0f;
    s.gate = true;
    auto wave = editorFor (c, 2, s, "Break 92 bpm.wav");
    wave->hoverHandle = H::release;
    return wave;
});

// One-Shot comes from leaving gate at false, which editorFor stores as envMode 0.
const trova::shots::Register oneShot ("wave.oneshot", width, height, [] (Context& c)
{
    Setup s;
    s.start = 0.25f;
    s.end = 0.7f;
    s.decay = 260.0f;
    s.sustain = 0.2f;
    return editorFor (c, 3, s, "Break 92 bpm.wav");
});

const trova::shots::Register reverse ("wave.reverse", width, height, [] (Context& c)
{
    Setup s;
    s.start = 0.1f;
    s.end = 0.8f;
    s.attack = 250.0f;
    s.decay = 400.0f;
    s.sustain = 0.5f;
    s.reverse = true;
    s.gate = true;
    auto wave = editorFor (c, 4, s, "Break 92 bpm.wav");
    wave->hoverHandle = H::attack;
    return wave;
});

const trova::shots::Register synth ("wave.synth", width, height, [] (Context& c)
{
    auto& p = c.processor();
    // This doesn't use editorFor, which would turn the cell into a sample cell and fill its
    // layers. The source is changed before the kit lock is taken for the name.
    p.setCellSource ({ 5 }, trova::Source::synth);
    {
        auto k = p.lockKit();
        k->kit.cells[5].name = "Kick";
    }
    auto wave = std::make_unique<WaveEditor> (p);
    wave->cellIndex = 5;
    wave->refresh();
    return wave;
});

const trova::shots::Register missing ("wave.missing", width, height, [] (Context& c)
{
    auto& p = c.processor();
    {
        auto k = p.lockKit();
        // The layer has a reference but no sample, and the flag marks it as missing; no file is
        // looked for here.
        trova::Layer l;
        l.ref.path = "/Volumes/Old Drive/Snare Crack.wav";
        l.ref.file = "Snare Crack.wav";
        l.missing = true;
        k->kit.cells[6].layers = { l };
    }
    auto wave = std::make_unique<WaveEditor> (p);
    wave->cellIndex = 6;
    wave->refresh();
    return wave;
});

// Nothing is written to cell 7, so the view is right only while no other view on the shared
// processor fills it.
const trova::shots::Register empty ("wave.empty", width, height, [] (Context& c)
{
    auto wave = std::make_unique<WaveEditor> (c.processor());
    wave->cellIndex = 7;
    wave->refresh();
    return wave;
});

const trova::shots::Register preview ("wave.preview", width, height, [] (Context& c)
{
    Setup s;
    // The cell gets its own 1.5 second loop first, so the 0.9 second preview differs from it in
    // length.
    auto wave = editorFor (c, 8, s, "Break 92 bpm.wav");
    {
        auto k = c.processor().lockKit();
        k->previewCell = 8;
        // The escaped bytes are a UTF-8 dash, hence fromUTF8; a plain juce::String literal should
        // hold ASCII only.
        k->previewSample = breakLoop (juce::String::fromUTF8 ("/Samples/Loops/Funk Groove 100 \xe2\x80\x93 Hats.wav"), 0.9);
    }
    // This refresh must fall between setting the preview and clearing it, or the editor would show
    // the cell's own loop.
    wave->refresh();
    {
        auto k = c.processor().lockKit(); // the shared processor shows no preview to later views
        k->previewCell = -1;
        k->previewSample = nullptr;
    }
    return wave;
});

// A field being typed into and one being dragged, beside idle ones.
const trova::shots::Register typing ("wave.fields", width, height, [] (Context& c)
{
    Setup s;
    s.decay = 1250.0f;
    auto wave = editorFor (c, 9, s, "Break 92 bpm.wav");
    // The size is set here so that the layout has run before the field is double-clicked.
    wave->setSize (width, height);
    wave->fields[1]->dragging = true;
    // The handler is called directly with a made-up event: click count 2, not dragged, and the
    // field as both the target and the origin.
    wave->fields[2]->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                         0.0f, 0.0f, 0.0f, 0.0f, 0.0f, wave->fields[2].get(),
                                                         wave->fields[2].get(), juce::Time::getCurrentTime(), {},
                                                         juce::Time::getCurrentTime(), 2, false));
    return wave;
});

} // namespace

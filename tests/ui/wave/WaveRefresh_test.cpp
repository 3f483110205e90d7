// Refresh: which sound is shown, the drum-synth picture and its cache, the in-cell preview.
#include "ui/wave/WaveEditor.h"

#include "model/SynthParams.h"
#include "ui/wave/SynthPreview.h"
#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::makeSample;
using trova::test::setKitValue;

namespace
{
struct WaveRefresh : trova::test::WaveFixture
{
    void makeSynth (std::vector<int> cells) { processor.setCellSource (cells, trova::Source::synth); }

    void zoomIn() { wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::shiftModifier); }
    bool whole() const { return wave->viewStart == 0.0f && wave->viewEnd == 1.0f; }
};
} // namespace

TEST_F (WaveRefresh, OneRenderingPerSetOfSynthValues)
{
    makeSynth ({ 0, 2 });
    show (makeSample (1.0), 1);
    EXPECT_EQ (wave->synthRenderCount(), 0) << "a sample cell renders nothing";

    wave->cellIndex = 0;
    wave->refresh();
    ASSERT_EQ (wave->synthRenderCount(), 1);
    const auto first = wave->sample;
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, wave->synthPreview);
    wave->refresh();
    EXPECT_EQ (wave->synthRenderCount(), 1) << "unchanged values";

    // To a sample cell and back: the cached picture, yet a fresh view (the cell changed).
    zoomIn();
    wave->cellIndex = 1;
    wave->refresh();
    EXPECT_NE (wave->sample, first);
    wave->cellIndex = 0;
    wave->refresh();
    EXPECT_EQ (wave->sample, first);
    EXPECT_EQ (wave->synthRenderCount(), 1);
    EXPECT_TRUE (whole());

    // Another synth cell with the same values shares the picture.
    wave->cellIndex = 2;
    wave->refresh();
    EXPECT_EQ (wave->sample, first);
    EXPECT_EQ (wave->synthRenderCount(), 1);

    // A changed value: a new picture, a new object, the view reset.
    zoomIn();
    ASSERT_FALSE (whole());
    processor.setSynthParam ({ 2 }, drum::PadParam::decay, 0.9f);
    wave->refresh();
    EXPECT_EQ (wave->synthRenderCount(), 2);
    EXPECT_NE (wave->sample, first);
    EXPECT_TRUE (whole());
    EXPECT_TRUE (wave->fields[0]->isVisible());
}

TEST_F (WaveRefresh, SynthPictureLengthAndOverview)
{
    drum::PadParams silent;
    silent.oscLevel = 0.0f;
    silent.noise = 0.0f;
    silent.click = 0.0f;
    const auto shortOne = trova::wave::renderSynthPreview (silent);
    EXPECT_EQ (shortOne->buffer.getNumSamples(), trova::wave::synthPreviewMinFrames);
    EXPECT_EQ (shortOne->buffer.getNumChannels(), 2);
    EXPECT_EQ (shortOne->sampleRate, 44100.0);
    EXPECT_TRUE (shortOne->path.isEmpty());
    EXPECT_TRUE (shortOne->md5.isEmpty());
    EXPECT_EQ (shortOne->peaks.size(), (size_t) trova::SampleData::numPeakBins);

    drum::PadParams longOne;
    longOne.decay = trova::synthSpec (drum::PadParam::decay).max;
    longOne.pan = 1.0f; // all to the right: the overview, from the left only, stays flat
    const auto cut = trova::wave::renderSynthPreview (longOne);
    EXPECT_EQ (cut->buffer.getNumSamples(), trova::wave::synthPreviewMaxFrames);
    EXPECT_GT (cut->buffer.getMagnitude (1, 0, cut->buffer.getNumSamples()), 0.1f);
    float leftPeak = 0.0f;
    for (const auto& [lo, hi] : cut->peaks)
        leftPeak = std::max ({ leftPeak, -lo, hi });
    EXPECT_NEAR (leftPeak, cut->buffer.getMagnitude (0, 0, cut->buffer.getNumSamples()), 1e-6f);
    EXPECT_LT (leftPeak, 0.01f);

    // The same values give the very same picture.
    const auto again = trova::wave::renderSynthPreview (longOne);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (again->buffer.getReadPointer (ch), cut->buffer.getReadPointer (ch),
                                   sizeof (float) * (size_t) cut->buffer.getNumSamples()));
}

TEST_F (WaveRefresh, AnInCellPreviewInAnEmptyCell)
{
    wave->cellIndex = 4;
    wave->refresh();
    EXPECT_EQ (wave->sample, nullptr);
    EXPECT_FALSE (wave->autoZoomButton.isVisible());

    const auto previewed = makeSample (0.5, 2, 44100.0, "/lib/Hat.wav");
    {
        auto k = processor.lockKit();
        k->previewCell = 4;
        k->previewSample = previewed;
    }
    wave->refresh();
    EXPECT_EQ (wave->sample, previewed);
    EXPECT_TRUE (wave->showingPreview);
    EXPECT_TRUE (wave->autoZoomButton.isVisible());
    EXPECT_TRUE (wave->wholeButton.isVisible());
    for (const auto& f : wave->fields)
        EXPECT_FALSE (f->isVisible());
    // Dragging a marker of the preview leaves the fields hidden: the cell still has no sound.
    wave->set (P::start, 0.1f);
    EXPECT_FALSE (wave->fields[0]->isVisible());

    // Another cell does not show it; its end shows the cell's own state again.
    wave->cellIndex = 5;
    wave->refresh();
    EXPECT_FALSE (wave->showingPreview);
    wave->cellIndex = 4;
    processor.clearPreview();
    wave->refresh();
    EXPECT_EQ (wave->sample, nullptr);
    EXPECT_FALSE (wave->showingPreview);
}

TEST_F (WaveRefresh, AutoZoomFollowsMarkersMovedElsewhere)
{
    show (makeSample (1.0));
    wave->autoZoom = true;
    setKitValue (processor, 0, P::start, 0.5f);
    setKitValue (processor, 0, P::end, 0.75f);
    wave->refresh();
    EXPECT_NEAR (wave->viewStart, 0.5f - 0.015f, 1e-6f);
    EXPECT_NEAR (wave->viewEnd, 0.75f + 0.015f, 1e-6f);

    // Not while a handle is grabbed.
    wave->dragHandle = WaveEditor::Handle::end;
    setKitValue (processor, 0, P::end, 0.9f);
    wave->refresh();
    EXPECT_NEAR (wave->viewEnd, 0.765f, 1e-6f);
    wave->dragHandle = WaveEditor::Handle::none;
}

TEST_F (WaveRefresh, FieldsTakeTheCellsValuesUnlessBusy)
{
    setKitValue (processor, 0, P::release, 450.0f);
    show (makeSample (1.0));
    EXPECT_EQ (wave->fields[4]->value, 450.0f);
    for (const auto& f : wave->fields)
        EXPECT_TRUE (f->isVisible());

    wave->fields[4]->dragging = true; // the user has it: it keeps its own value
    setKitValue (processor, 0, P::release, 900.0f);
    wave->refresh();
    EXPECT_EQ (wave->fields[4]->value, 450.0f);
    wave->fields[4]->dragging = false;
    wave->refresh();
    EXPECT_EQ (wave->fields[4]->value, 900.0f);
}

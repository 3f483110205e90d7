// What the waveform editor draws, by numbers: texts, grid, labels and the value bubble.
#include "ui/wave/WaveEditor.h"

#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::LanguageScope;
using trova::test::makeSample;
using trova::test::setKitValue;
using trova::test::u8;
using H = WaveEditor::Handle;

namespace
{
// Gives the tests the editor of WaveFixture with German as the language, plus two ways to look at
// the drawing: the texts of the grid labels and single pixels of a rendered image.
struct WaveDrawing : trova::test::WaveFixture
{
    // As a member of the derived type it is set up after the fixture's base and before the test
    // body, so texts composed in the body are German.
    LanguageScope german { trova::german };

    std::vector<juce::String> labelTexts() const
    {
        std::vector<juce::String> out;
        for (const auto& l : wave->gridLabels())
            out.push_back (l.text);
        return out;
    }

    juce::Colour pixel (int x, int y)
    {
        // Each call paints the whole editor anew at scale 1. Coordinates are therefore those of
        // the component, and a state set just before is visible without a refresh.
        return wave->createComponentSnapshot (wave->getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }
};
} // namespace

TEST_F (WaveDrawing, GridOfAOneSecondSampleAtFullView)
{
    show (makeSample (1.0));
    // The view is 576 pixels wide and a step needs at least 70, so at most 8.23 steps fit.
    EXPECT_EQ (wave->gridStep(), 200.0); // 1000 / (576 / 70) = 121.5 lies above 100
    EXPECT_EQ (wave->gridTimes(), (std::vector<double> { 0, 200, 400, 600, 800, 1000 }));
    EXPECT_EQ (labelTexts(), (std::vector<juce::String> { "0 ms", "200 ms", "400 ms", "600 ms" }))
        << "800 ms would start right of 408, within 50 pixels of Auto-Zoom";
    ASSERT_EQ (wave->gridLabels().size(), 4u);
    // This is 353.6, still left of the limit at 408. The next label would start at 468.8.
    EXPECT_FLOAT_EQ (wave->gridLabels()[3].x, 8.0f + 0.6f * 576.0f);
    EXPECT_EQ (wave->autoZoomButton.getX(), 458);
}

TEST_F (WaveDrawing, GridLabelsInSecondsAndZoomed)
{
    show (makeSample (3.0));
    // 3000 ms over 8.23 steps is about 365, and the next step above it is 500. The label at 2
    // seconds starts at 392 and still fits; the one at 2.5 seconds would start at 488.
    EXPECT_EQ (wave->gridStep(), 500.0);
    EXPECT_EQ (labelTexts(), (std::vector<juce::String> { "0 ms", "500 ms", "1,0 s", "1,5 s", "2,0 s" }));

    show (makeSample (30.0, 1));
    EXPECT_EQ (wave->gridStep(), 5000.0);
    // With a step of 5 seconds the labels need no decimals, unlike the 1,0 s of the step before.
    EXPECT_EQ (labelTexts(), (std::vector<juce::String> { "0 ms", "5 s", "10 s", "15 s", "20 s" }));

    // Zoomed into the middle: the first line is the first step inside the view.
    wave->viewStart = 0.5f;
    wave->viewEnd = 0.5001f; // 3 ms of 30 s
    // The 3 ms in view would allow steps of about 0.36 ms, but the grid stays at 1 ms.
    EXPECT_EQ (wave->gridStep(), 1.0);
    const auto times = wave->gridTimes();
    ASSERT_FALSE (times.empty());
    EXPECT_EQ (times.front(), 15000.0);
    // The view ends at about 15003 ms. The extra half millisecond allows for viewEnd being stored
    // as a float.
    EXPECT_LE (times.back(), 0.5001 * 30000.0 + 0.5);
    EXPECT_EQ (labelTexts().front(), "15,0 s");
}

TEST_F (WaveDrawing, TitlesAndInformation)
{
    trova::test::putSample (processor, 0, makeSample (1.5, 2, 44100.0, "/s/Snare Tight.wav"), 3);
    wave->refresh();
    EXPECT_EQ (wave->titleText(), "Snare Tight.wav");
    // The sample was put in with three layers and the first one is shown, hence 1/3.
    EXPECT_EQ (wave->infoText(), u8 ("1,50 s  \xc2\xb7  44,1 kHz  \xc2\xb7  Stereo  \xc2\xb7  Layer 1/3"));
    EXPECT_TRUE (wave->emptyText().isEmpty());

    show (makeSample (0.25, 1, 48000.0));
    EXPECT_EQ (wave->infoText(), u8 ("0,25 s  \xc2\xb7  48,0 kHz  \xc2\xb7  Mono  \xc2\xb7  Layer 1/1"));

    processor.setCellSource ({ 0 }, trova::Source::synth);
    {
        // The braces release the kit before refresh is called, so the editor never reads it while
        // the test still holds the lock.
        auto k = processor.lockKit();
        k->kit.cells[0].name = "Kick";
    }
    wave->refresh();
    // A synth cell is titled by the name of the cell, although its sample from before had a file
    // name.
    EXPECT_EQ (wave->titleText(), "Synth: Kick");
    EXPECT_TRUE (wave->infoText().endsWith ("Synth"));

    // A missing first layer, and an empty cell.
    {
        auto k = processor.lockKit();
        auto& c = k->kit.cells[1];
        // The layer knows its file and path but is marked missing and has no audio. The title can
        // still name the file, while the waveform area shows a hint.
        trova::Layer l;
        l.ref.file = "tom.wav";
        l.ref.path = "/gone/tom.wav";
        l.missing = true;
        c.layers = { l };
    }
    wave->cellIndex = 1;
    wave->refresh();
    EXPECT_EQ (wave->titleText(), u8 ("tom.wav \xe2\x80\x93 fehlt"));
    EXPECT_EQ (wave->emptyText(), u8 ("Sample nicht gefunden \xe2\x80\x93 oben \xe2\x80\x9eSuchen \xe2\x80\xa6\xe2\x80\x9c oder Datei hierher ziehen"));
    EXPECT_TRUE (wave->infoText().isEmpty());

    wave->cellIndex = 2;
    wave->refresh();
    EXPECT_EQ (wave->titleText(), "Kein Sample");
    EXPECT_EQ (wave->emptyText(), "WAV, AIFF, FLAC, OGG oder MP3 hierher ziehen");

    // A browser sample previewed in the focused cell: its name in orange, the frame orange.
    {
        auto k = processor.lockKit();
        // The preview belongs to cell 2, the one the editor shows at this point.
        k->previewCell = 2;
        k->previewSample = makeSample (0.5, 2, 44100.0, "/lib/Clap 3.wav");
    }
    wave->refresh();
    EXPECT_TRUE (wave->showingPreview);
    EXPECT_EQ (wave->titleText(), u8 ("Vorh\xc3\xb6ren: Clap 3.wav"));
    EXPECT_EQ (pixel (0, 84), ostrel::sunOrange) << "the orange frame";

    processor.clearPreview();
    wave->refresh();
    EXPECT_FALSE (wave->showingPreview);
    EXPECT_EQ (wave->titleText(), "Kein Sample");
    EXPECT_NE (pixel (0, 84), ostrel::sunOrange);
    // No refresh follows: painting reads this flag directly, and the next snapshot shows it.
    wave->dragOver = true;
    EXPECT_EQ (pixel (0, 84), ostrel::sunOrange) << "the drag highlight";
}

TEST_F (WaveDrawing, TextsFollowTheLanguage)
{
    // Painted texts are translated as they are drawn; the buttons' and fields' by the editor's pass.
    show (makeSample (1.0));
    trova::setLanguageSetting (trova::russian);
    trova::retranslate (*wave);
    EXPECT_EQ (wave->wholeButton.getButtonText(), u8 ("\xd0\x92\xd0\xb5\xd1\x81\xd1\x8c")); // Весь
    // The number part is checked apart from the word, since only the word for the layer is
    // translated.
    EXPECT_EQ (wave->infoText().fromLastOccurrenceOf (" ", false, false), "1/1");
    EXPECT_TRUE (wave->infoText().contains (u8 ("\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb9"))); // Слой
    wave->cellIndex = 3;
    wave->refresh();
    EXPECT_EQ (wave->titleText(), u8 ("\xd0\x9d\xd0\xb5\xd1\x82 \xd1\x81\xd1\x8d\xd0\xbc\xd0\xbf\xd0\xbb\xd0\xb0")); // Нет сэмпла

    trova::setLanguageSetting (trova::english);
    // The texts are Russian by now, so this pass must lead from one translation to another and not
    // only from the German.
    trova::retranslate (*wave);
    EXPECT_EQ (wave->wholeButton.getButtonText(), "Whole");
    EXPECT_EQ (wave->autoZoomButton.getButtonText(), "Auto-Zoom");
    EXPECT_TRUE (wave->fields[5]->getTooltip().startsWith ("How much the velocity"));
    EXPECT_TRUE (wave->fields[0]->getTooltip().startsWith ("Drag: change"));
    // There was no refresh after the change of language, so the title must be composed when it is
    // asked for.
    EXPECT_EQ (wave->titleText(), "No sample");
}

TEST_F (WaveDrawing, TheBubbleStaysInsideTheWaveform)
{
    show (makeSample (1.0));
    wave->hoverHandle = H::start; // at x 8, y 63
    auto b = wave->valueBubble();
    ASSERT_TRUE (b.has_value());
    // The bubble writes a decimal point even in German, whereas the grid labels use a comma.
    EXPECT_EQ (b->text, "Start 0.0 ms");
    // Centred on the handle at x 8, the bubble would reach past the left edge, so it is pushed in.
    // Its usual place 28 above the handle would be y 35, so it stops at the top, 54.
    EXPECT_EQ (b->area.getX(), 8.0f);
    EXPECT_EQ (b->area.getY(), 54.0f);
    EXPECT_EQ (b->area.getHeight(), 20.0f);

    wave->hoverHandle = H::end; // at the right edge
    b = wave->valueBubble();
    ASSERT_TRUE (b.has_value());
    EXPECT_EQ (b->text, "Ende 1000.0 ms");
    // The right limit is the waveform's left edge of 8 plus its width of 576.
    EXPECT_FLOAT_EQ (b->area.getRight(), 584.0f);

    // A sustain of 0 moves the handle down to y 141, where there is room for the usual distance of
    // 28.
    setKitValue (processor, 0, P::sustain, 0.0f);
    setKitValue (processor, 0, P::decay, 250.0f);
    wave->refresh();
    wave->hoverHandle = H::decaySustain; // at the bottom of the envelope
    b = wave->valueBubble();
    ASSERT_TRUE (b.has_value());
    EXPECT_EQ (b->text, u8 ("Decay 250 ms \xc2\xb7 Sustain 0 %"));
    EXPECT_FLOAT_EQ (b->area.getY(), 141.0f - 28.0f);

    wave->dragHandle = H::attack; // the grabbed handle wins over the hovered one
    b = wave->valueBubble();
    ASSERT_TRUE (b.has_value());
    EXPECT_TRUE (b->text.startsWith ("Attack "));
    // Must be cleared, or the grabbed handle would go on winning and the hovered release handle
    // below would not be tested.
    wave->dragHandle = H::none;

    wave->hoverHandle = H::release; // One-Shot: no release handle, no bubble
    EXPECT_FALSE (wave->valueBubble().has_value());
}

TEST_F (WaveDrawing, EnvelopeGainOfBothModes)
{
    // A 0.2 ms, H 0, D 300, S 1 by default; set a shape with every stage.
    setKitValue (processor, 0, P::attack, 10.0f);
    setKitValue (processor, 0, P::hold, 5.0f);
    setKitValue (processor, 0, P::decay, 100.0f);
    setKitValue (processor, 0, P::sustain, 0.5f);
    setKitValue (processor, 0, P::release, 40.0f);
    show (makeSample (1.0)); // G = 0.12 * 1000 = 120 ms
    EXPECT_EQ (wave->envelopeGain (-1.0), 0.0f);
    // The attack rises in a straight line: 5 of 10 ms is half. At 12 ms the hold, from 10 to 15,
    // keeps full level.
    EXPECT_FLOAT_EQ (wave->envelopeGain (5.0), 0.5f);
    EXPECT_EQ (wave->envelopeGain (12.0), 1.0f);
    // The decay runs from 15 to 115 ms. At its middle the remaining half is cubed to 0.125, which
    // scales the distance from full level to the sustain: 0.5 + 0.0625.
    EXPECT_FLOAT_EQ (wave->envelopeGain (65.0), 0.5f + 0.5f * 0.125f); // half the decay: r = 0.5
    EXPECT_FLOAT_EQ (wave->envelopeGain (500.0), 0.5f) << "One-Shot holds the sustain";

    setKitValue (processor, 0, P::envMode, 1.0f);
    wave->refresh();
    // Attack, hold and decay end at 115 ms, and G adds 120, which puts the note-off at 235.
    EXPECT_FLOAT_EQ (wave->envelopeGain (200.0), 0.5f);          // before the note-off at 235
    // The release lasts 40 ms, from 235 to 275. It falls from the sustain with the same cubic
    // curve, to 0.0625 here, and is over well before 300.
    EXPECT_FLOAT_EQ (wave->envelopeGain (255.0), 0.5f * 0.125f); // half the release
    EXPECT_EQ (wave->envelopeGain (300.0), 0.0f);
}

// The gain-reduction meters, paint by paint: the reading, the ballistics, the bar and the text,
// and how the editor feeds them from the engine's read-outs.
#include "EditorFixture.h"

namespace
{
using trova::test::EditorAccess;
using trova::test::EditorTest;
using trova::test::ProcessorAccess;

struct Meter : ::testing::Test
{
    trova::test::LanguageScope german { trova::german };
    GrMeter meter;

    Meter() { meter.setBounds (0, 0, 46, 86); }

    juce::Image paintOnce() { return meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f); }

    juce::String shown()
    {
        paintOnce();
        return GrMeter::valueText (meter.level);
    }
};

TEST_F (Meter, ReadingsAndTexts)
{
    EXPECT_EQ (meter.getTooltip(), "Pegelreduktion des Kompressors");
    EXPECT_EQ (shown(), "0") << "no provider";
    EXPECT_EQ (meter.level, 0.0f);

    float reading = 30.0f;
    meter.provider = [&] { return reading; };
    const auto full = paintOnce();
    EXPECT_EQ (meter.level, 24.0f);
    EXPECT_EQ (GrMeter::valueText (meter.level), "-24");
    // The bar runs from y 22 to 20 pixels above the bottom, 14 wide in the middle: all orange.
    for (int y : { 24, 44, 64 })
        EXPECT_EQ (full.getPixelAt (23, y), ostrel::sunOrange) << y;

    reading = -3.0f;
    for (int i = 0; i < 60; ++i)
        paintOnce();
    EXPECT_EQ (shown(), "0") << "a negative reading counts as none";
    const auto empty = paintOnce();
    EXPECT_EQ (empty.getPixelAt (23, 44), ostrel::navyDeep);

    reading = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (shown(), "0");
}

TEST_F (Meter, ARiseShowsAtOnceAFallClosesAQuarterPerPaint)
{
    float reading = 6.0f;
    meter.provider = [&] { return reading; };
    EXPECT_EQ (shown(), "-6.0");
    reading = 0.0f;
    for (const char* expected : { "-4.5", "-3.4", "-2.5" })
        EXPECT_EQ (shown(), expected);
    int paints = 3;
    while (shown() != "0" && paints < 100)
        ++paints;
    EXPECT_LT (meter.level, 0.1f);
    EXPECT_EQ (paints, 14); // 6 x 0.75^n falls below 0.1 at n = 15

    reading = 12.4f;
    EXPECT_EQ (shown(), "-12");
    EXPECT_EQ (GrMeter::valueText (9.96f), "-10.0");
    EXPECT_EQ (GrMeter::valueText (10.5f), "-11"); // halves away from zero
    EXPECT_EQ (GrMeter::valueText (0.1f), "-0.1");
}

TEST_F (Meter, SmallSizesDrawNoBar)
{
    meter.provider = [] { return 12.0f; };
    for (auto size : { juce::Point<int> (46, 40), juce::Point<int> (0, 0), juce::Point<int> (3, 200) })
    {
        meter.setSize (size.x, size.y);
        if (size.x > 0 && size.y > 0)
            paintOnce();
        juce::Image image (juce::Image::ARGB, 50, 210, true);
        juce::Graphics g (image);
        meter.paint (g);
        EXPECT_EQ (meter.level, 12.0f);
    }
}

// The editor's meters: the compressor's follows the focused cell, the limiter's takes the
// engine's peak, so a peak between two paints shows once and one from while it was hidden never.
TEST_F (EditorTest, TheMetersReadTheEnginesReadOuts)
{
    auto& engine = ProcessorAccess::engine (processor);
    EXPECT_EQ (editor->limiterMeter.getTooltip(),
               "Pegelreduktion des Limiters. Er schaut 1 ms voraus; diese Latenz meldet Trovalin dem Host, solange der Limiter an ist.");
    EXPECT_EQ (editor->compMeter.getTooltip(), "Pegelreduktion des Kompressors");

    engine.compGr[3].store (5.0f);
    engine.compGr[4].store (9.0f);
    editor->matrix.select ({ 3 }, 3);
    EXPECT_FLOAT_EQ (editor->compMeter.provider(), 5.0f);
    EXPECT_FLOAT_EQ (editor->compMeter.provider(), 5.0f) << "a plain read";
    editor->matrix.select ({ 4 }, 4);
    EXPECT_FLOAT_EQ (editor->compMeter.provider(), 9.0f);

    auto& limiter = editor->limiterMeter;
    limiter.setBounds (0, 0, 46, 104);
    engine.limiterGr.store (8.0f); // while hidden: nobody takes it
    limiter.setVisible (true);
    EXPECT_EQ (engine.limiterGr.load(), 0.0f) << "the old peak is dropped when the meter shows";
    limiter.createComponentSnapshot (limiter.getLocalBounds());
    EXPECT_EQ (GrMeter::valueText (limiter.level), "0");

    engine.limiterGr.store (4.0f); // a peak between two paints
    limiter.createComponentSnapshot (limiter.getLocalBounds());
    EXPECT_EQ (GrMeter::valueText (limiter.level), "-4.0");
    EXPECT_EQ (engine.limiterGr.load(), 0.0f);
    limiter.createComponentSnapshot (limiter.getLocalBounds());
    EXPECT_EQ (GrMeter::valueText (limiter.level), "-3.0") << "nothing since: it falls";

    // Hidden, neither is read by the clock.
    limiter.setVisible (false);
    engine.limiterGr.store (6.0f);
    EditorAccess::ticks (*editor, 3);
    EXPECT_EQ (engine.limiterGr.load(), 6.0f);
}

} // namespace

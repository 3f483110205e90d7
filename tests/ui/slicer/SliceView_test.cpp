// The slice view on its own, driven by synthetic mouse, wheel and key events: selecting and
// auditioning slices, adding, removing and dragging markers, zoom and scroll limits, auto-zoom,
// and what the drawing shows.
#include "ui/slicer/SliceView.h"

#include "ui/slicer/SlicerFixture.h"

#include <gtest/gtest.h>

using trova::test::hitLoop;
using trova::test::leftButton;
using trova::test::mouseAt;
using trova::test::rightButton;
using trova::test::toneLoop;

namespace
{
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;

// The view at the normal panel's size (608 x 208: a wave area 596 wide), its callbacks recorded.
struct SliceViewTest : ::testing::Test
{
    // The size fixes the mapping all tests count on: at full view a fraction f lies at x = 6 + f *
    // 596, so 0.5 is at 304 and one pixel is about 0.0017 of the loop. The callbacks only append
    // to lists, so a test can check how often something was reported as well as what.
    SliceViewTest()
    {
        view.setSize (608, 208);
        view.onSlicesEdited = [this] (const std::vector<float>& c) { edits.push_back (c); };
        view.onAudition = [this] (int slice, float a, float b) { auditions.push_back ({ slice, a, b }); };
    }

    // Replaces the sample and the cuts only. Zoom, selection and the recorded edits stay as they
    // were, so tests that load repeatedly reset those themselves.
    void load (double seconds, std::vector<float> cuts = {})
    {
        view.sample = toneLoop (seconds);
        view.cuts = std::move (cuts);
    }

    // Remembers where the button went down, because dragTo and release hand that point on with
    // their own events. A gesture therefore has to begin with press, or they would carry the point
    // of an earlier one.
    void press (float x, juce::ModifierKeys mods = leftButton)
    {
        down = { x, 100.0f };
        view.mouseDown (mouseAt (view, down, mods, down));
    }
    void dragTo (float x, juce::ModifierKeys mods = leftButton)
    {
        view.mouseDrag (mouseAt (view, { x, 100.0f }, mods, down));
    }
    void release (float x, juce::ModifierKeys mods = leftButton)
    {
        view.mouseUp (mouseAt (view, { x, 100.0f }, mods, down));
    }
    void click (float x, juce::ModifierKeys mods = leftButton)
    {
        press (x, mods);
        release (x, mods);
    }
    void wheel (float x, float dx, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        view.mouseWheelMove (mouseAt (view, { x, 100.0f }, mods, { x, 100.0f }), d);
    }
    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar c = 0)
    {
        return view.keyPressed (juce::KeyPress (code, mods, c));
    }
    // The cast comes before the subtraction, so narrow views are not rounded to float once more.
    double span() const { return (double) view.viewEnd - view.viewStart; }

    struct Audition
    {
        int slice;
        float start, end;
    };

    SliceView view;
    juce::Point<float> down;
    std::vector<std::vector<float>> edits;
    std::vector<Audition> auditions;
};
} // namespace

// A loop without cuts is one slice, number 0, from 0 to 1. Stepping right or left from it wraps
// back to itself, yet each key still plays it: one click and two keys make three auditions.
TEST_F (SliceViewTest, WithoutCutsEveryClickAndKeyPlaysTheWholeLoop)
{
    load (1.0);
    click (300.0f);
    ASSERT_EQ (auditions.size(), 1u);
    EXPECT_EQ (auditions[0].slice, 0);
    EXPECT_EQ (auditions[0].start, 0.0f);
    EXPECT_EQ (auditions[0].end, 1.0f);
    EXPECT_EQ (view.selected, 0);
    EXPECT_EQ (view.playingSlice, 0);

    EXPECT_TRUE (key (juce::KeyPress::rightKey));
    EXPECT_TRUE (key (juce::KeyPress::leftKey));
    EXPECT_EQ (view.selected, 0);
    EXPECT_EQ (auditions.size(), 3u);
    EXPECT_TRUE (edits.empty());
}

// The steps share one view, so each expectation builds on the selection the step before it left.
// Three cuts make the four slices 0 to 3.
TEST_F (SliceViewTest, ArrowsAndTabWrapAroundTheSlices)
{
    load (1.0, { 0.25f, 0.5f, 0.75f });
    struct Step
    {
        int code;
        juce::ModifierKeys mods;
        int expected;
    };
    const Step steps[] = {
        { juce::KeyPress::rightKey, {}, 0 }, // nothing selected: the first
        { juce::KeyPress::rightKey, {}, 1 },
        { juce::KeyPress::tabKey, {}, 2 },
        { juce::KeyPress::rightKey, {}, 3 },
        { juce::KeyPress::rightKey, {}, 0 }, // past the last: the first
        { juce::KeyPress::leftKey, {}, 3 },  // before the first: the last
        { juce::KeyPress::tabKey, shift, 2 },
        { juce::KeyPress::spaceKey, {}, 2 }, // again
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE (key (s.code, s.mods));
        EXPECT_EQ (view.selected, s.expected);
    }
    // Each of the eight handled keys plays exactly once, the space bar included. The last one
    // repeats slice 2, which runs from the second cut to the third.
    ASSERT_EQ (auditions.size(), std::size (steps));
    EXPECT_EQ (auditions.back().start, 0.5f);
    EXPECT_EQ (auditions.back().end, 0.75f);

    // Combinations with modifiers are left to others.
    EXPECT_FALSE (key (juce::KeyPress::rightKey, ctrl));
    // A plain z toggles the auto-zoom, but with Ctrl the key is reported as unhandled, so it can
    // travel on to whoever wants it.
    EXPECT_FALSE (key ('z', ctrl, 'z'));
    EXPECT_FALSE (key ('q', {}, 'q'));
}

// load is not called here, so the view has cuts but no sample. The cut at 0.5 lies at x = 304,
// only 4 pixels from the clicks: with a sample the right button would remove it.
TEST_F (SliceViewTest, WithoutSampleNothingReacts)
{
    view.cuts = { 0.5f };
    click (300.0f, rightButton);
    click (300.0f);
    wheel (300.0f, 0.0f, 1.0f, shift);
    EXPECT_FALSE (key (juce::KeyPress::rightKey));
    EXPECT_FALSE (key ('+', {}, '+'));
    EXPECT_EQ (view.cuts, std::vector<float> { 0.5f });
    EXPECT_TRUE (auditions.empty());
    EXPECT_EQ (view.viewStart, 0.0f);
    EXPECT_EQ (view.viewEnd, 1.0f);
}

TEST_F (SliceViewTest, MarkersAreRemovedAndAddedByButtonAndModifier)
{
    // Removing: Ctrl, Alt or the right button on a marker (within 6 pixels).
    struct Case
    {
        const char* what;
        float dx;
        juce::ModifierKeys mods;
        std::vector<float> after;
    };
    const float x = 6.0f + 0.5f * 596.0f;
    // The fraction 6 pixels right of the marker at x = 304, thus (310 - 6) / 596, about 0.5101.
    // Exactly 6 pixels off is already outside the marker's reach, so clicks there add or select
    // instead of removing.
    const float fBeside = (float) view.fractionAt (x + 6.0f);
    const Case cases[] = {
        { "right button on it", 0.0f, rightButton, { 0.25f, 0.75f } },
        { "right button 5 px off", 5.0f, rightButton, { 0.25f, 0.75f } },
        { "ctrl on it", -3.0f, juce::ModifierKeys (leftButton | ctrl), { 0.25f, 0.75f } },
        { "alt on it", 2.0f, juce::ModifierKeys (leftButton | alt), { 0.25f, 0.75f } },
        { "right button just outside adds", 6.0f, rightButton, { 0.25f, 0.5f, fBeside, 0.75f } },
        { "ctrl beside adds", 6.0f, juce::ModifierKeys (leftButton | ctrl), { 0.25f, 0.5f, fBeside, 0.75f } },
        { "plain click beside selects", 6.0f, leftButton, { 0.25f, 0.5f, 0.75f } },
    };
    for (const auto& c : cases)
    {
        // Every case starts from the same three cuts and an empty edit list, because the clicks
        // before it changed both.
        load (1.0, { 0.25f, 0.5f, 0.75f });
        edits.clear();
        click (x + c.dx, c.mods);
        // The sizes have to agree before the loop below indexes both lists.
        ASSERT_EQ (view.cuts.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_NEAR (view.cuts[i], c.after[i], 1e-6f) << c.what;
        // Three cuts left means nothing was removed (two) or added (four), which is the plain
        // click only. It lands at 0.51, between the second and third cut, and so selects slice 2
        // without reporting an edit.
        if (c.after.size() == 3)
        {
            EXPECT_TRUE (edits.empty()) << c.what;
            EXPECT_EQ (view.selected, 2) << c.what;
        }
        else
        {
            ASSERT_EQ (edits.size(), 1u) << c.what;
            EXPECT_EQ (edits[0], view.cuts) << c.what;
        }
    }
}

TEST_F (SliceViewTest, NoMarkerAtTheEnds)
{
    load (1.0);
    for (const float f : { 0.001f, 0.002f, 0.998f, 0.9995f })
    {
        // A marker left from the previous round could be within reach of this click, which would
        // then remove it instead of trying to add one.
        view.cuts.clear();
        const float x = view.xOf (f);
        // Aim exactly at the fraction: the pixel may round either way, so go through fractionAt.
        const float at = (float) view.fractionAt (x);
        click (x, rightButton);
        // Both bounds are exclusive: a fraction exactly edgeGap away from an end gets no marker.
        if (at > SliceView::edgeGap && at < 1.0f - SliceView::edgeGap)
            EXPECT_EQ (view.cuts.size(), 1u) << f;
        else
            EXPECT_TRUE (view.cuts.empty()) << f;
    }
    view.cuts.clear();
    click (view.xOf (0.0f), rightButton);
    click (view.xOf (1.0f), rightButton);
    // The click in the middle shows that the ends were refused because of their place: it adds the
    // single marker counted below.
    click (view.xOf (0.5f), rightButton);
    EXPECT_EQ (view.cuts.size(), 1u);
}

TEST_F (SliceViewTest, DraggedMarkersStopShortOfTheirNeighboursAndTheEnds)
{
    load (1.0, { 0.25f, 0.5f, 0.75f });
    // Grabs marker i at its own position and moves it in two steps, halfway and then to toX, so
    // that more than one drag event arrives before the release. The edit list must be empty on
    // entry, since any entry found during the drag counts as a failure.
    const auto dragMarker = [this] (int i, float toX)
    {
        press (view.xOf (view.cuts[(size_t) i]));
        EXPECT_EQ (view.dragIndex, i);
        dragTo ((view.xOf (view.cuts[(size_t) i]) + toX) / 2.0f);
        dragTo (toX);
        EXPECT_TRUE (edits.empty()) << "no edit while dragging";
        release (toX);
        EXPECT_EQ (view.dragIndex, -1);
    };

    // The target 0.9 lies beyond the neighbour at 0.75, so the marker stops 0.002 short of it, at
    // 0.748, and the order of the cuts holds.
    dragMarker (1, view.xOf (0.9f));
    EXPECT_FLOAT_EQ (view.cuts[1], 0.75f - 0.002f);
    ASSERT_EQ (edits.size(), 1u);
    EXPECT_EQ (edits[0], view.cuts);

    edits.clear();
    // Both x = 0 here and x = 700 further down are outside the wave area. The outer markers stop
    // 0.002 inside the loop, at 0.002 and 0.998.
    dragMarker (0, 0.0f);
    EXPECT_FLOAT_EQ (view.cuts[0], 0.002f);
    edits.clear();
    dragMarker (2, 700.0f);
    EXPECT_FLOAT_EQ (view.cuts[2], 0.998f);
    edits.clear();
    // The neighbours now stand at 0.002 and 0.998, so 0.4 is free and the marker follows the
    // mouse. The tolerance is a little more than one pixel.
    dragMarker (1, view.xOf (0.4f));
    EXPECT_NEAR (view.cuts[1], 0.4f, 0.002f);

    // A marker grabbed and let go unmoved still reports.
    edits.clear();
    click (view.xOf (view.cuts[1]));
    EXPECT_EQ (edits.size(), 1u);
}

// The markers are 0.0005 apart, so keeping 0.002 on both sides of the middle one is impossible:
// the lower limit would be 0.502 and the upper one 0.499. The order must hold all the same.
TEST_F (SliceViewTest, CrowdedMarkersNeverPassEachOther)
{
    // A long loop's onsets may lie closer than the 0.002 every drag keeps.
    load (60.0, { 0.5f, 0.5005f, 0.501f });
    // At full view the three markers would share about half a pixel. Showing only 0.004 of the
    // loop puts 74.5 pixels between them, so the press can grab the middle one.
    view.setView (0.499, 0.004);
    press (view.xOf (0.5005f));
    ASSERT_EQ (view.dragIndex, 1);
    for (const float f : { 0.52f, 0.48f, 0.5007f })
    {
        dragTo (view.xOf (f));
        EXPECT_GT (view.cuts[1], view.cuts[0]) << f;
        EXPECT_LT (view.cuts[1], view.cuts[2]) << f;
    }
    release (view.xOf (0.5007f));
    EXPECT_TRUE (std::is_sorted (view.cuts.begin(), view.cuts.end()));
}

// The narrowest view is the larger of the two limits. For 1 second, 2 ms are 0.002 of the loop;
// for 10 seconds they would be 0.0002, so 0.0005 applies; for half a second they are 0.004.
TEST_F (SliceViewTest, ZoomStopsAtTwoMillisecondsOrATwoThousandth)
{
    struct Case
    {
        double seconds, narrowest;
    };
    for (const auto& c : { Case { 1.0, 0.002 }, Case { 10.0, 0.0005 }, Case { 0.5, 0.004 } })
    {
        load (c.seconds);
        view.setView (0.0, 1.0);
        // Far more steps than are needed to reach the limit, so the span measured afterwards is
        // the stop itself and not the result of a single step.
        for (int i = 0; i < 40; ++i)
            wheel (300.0f, 0.0f, 1.0f, shift); // up: in
        EXPECT_NEAR (span(), c.narrowest, 1e-6) << c.seconds;
        for (int i = 0; i < 40; ++i)
            wheel (300.0f, 0.0f, -1.0f, ctrl); // down: out, Ctrl as Shift
        EXPECT_NEAR (span(), 1.0, 1e-6) << c.seconds;
    }
}

TEST_F (SliceViewTest, WheelZoomKeepsThePointUnderTheMouseAndScrollsInsideTheLoop)
{
    load (4.0);
    const float x = 200.0f;
    const double before = view.fractionAt (x);
    // A delta of 0.4 halves the span. The point under the mouse, (200 - 6) / 596 or about 0.33,
    // has to stay at the same x.
    wheel (x, 0.0f, 0.4f, shift);
    EXPECT_NEAR (span(), std::exp2 (-1.0), 1e-5);
    EXPECT_NEAR (view.fractionAt (x), before, 1e-5);

    // A horizontal delta as large as the vertical one zooms by the horizontal one.
    view.setView (0.0, 1.0);
    // On a tie the horizontal delta wins, and being negative it zooms out. Had the vertical one
    // counted, the span would have become 0.5.
    wheel (x, -0.4f, 0.4f, shift);
    EXPECT_NEAR (span(), std::exp2 (1.0), 1.0); // out, capped at the whole loop
    EXPECT_NEAR (span(), 1.0, 1e-6);

    view.setView (0.2, 0.25);
    wheel (x, 0.0f, -0.4f); // down: later in the loop by a fifth of the width
    EXPECT_NEAR (view.viewStart, 0.25, 1e-6);
    EXPECT_NEAR (span(), 0.25, 1e-6);
    // Scrolling past either end only moves the view up against it. The width stays 0.25, so
    // running into an end must not zoom.
    for (int i = 0; i < 30; ++i)
        wheel (x, 0.0f, -1.0f);
    EXPECT_NEAR (view.viewEnd, 1.0, 1e-6);
    for (int i = 0; i < 30; ++i)
        wheel (x, 0.0f, 1.0f);
    EXPECT_EQ (view.viewStart, 0.0f);
    EXPECT_NEAR (span(), 0.25, 1e-6);
}

// The view 0.2 to 0.6 has its middle at 0.4. Plus halves it to 0.3 to 0.5, the equals key halves
// it again, and minus doubles it back. Start and end add up to 0.8 as long as the middle stays
// put.
TEST_F (SliceViewTest, KeysZoomAroundTheMiddle)
{
    load (4.0);
    view.setView (0.2, 0.4);
    EXPECT_TRUE (key ('+', {}, '+'));
    EXPECT_NEAR (view.viewStart, 0.3, 1e-6);
    EXPECT_NEAR (span(), 0.2, 1e-6);
    EXPECT_TRUE (key ('=', {}, '='));
    EXPECT_NEAR (span(), 0.1, 1e-6);
    EXPECT_TRUE (key ('-', {}, '-'));
    EXPECT_NEAR (span(), 0.2, 1e-6);
    EXPECT_NEAR (view.viewStart + view.viewEnd, 0.8, 1e-6);
}

TEST_F (SliceViewTest, AutoZoomShowsTheSelectedSliceWithMargins)
{
    load (2.0, { 0.2f, 0.6f });
    view.selectSlice (1);
    EXPECT_TRUE (key ('z', {}, 'z'));
    EXPECT_TRUE (view.autoZoom);
    EXPECT_TRUE (view.autoZoomButton.getToggleState());
    // Slice 1 runs from 0.2 to 0.6 and gets 12 percent of its length as a margin on each side, so
    // the view is 0.152 to 0.648.
    EXPECT_NEAR (view.viewStart, 0.2 - 0.12 * 0.4, 1e-6);
    EXPECT_NEAR (span(), 0.4 * 1.24, 1e-6);

    // Slice 2 is just as long, but with its margin it would end at 1.048. The view is pushed back
    // to 0.504 to 1 instead of being made narrower.
    key (juce::KeyPress::rightKey);
    EXPECT_NEAR (span(), 0.4 * 1.24, 1e-6);
    EXPECT_NEAR (view.viewEnd, 1.0, 1e-6); // kept inside the loop
    ASSERT_FALSE (auditions.empty());
    EXPECT_EQ (auditions.back().slice, 2);

    EXPECT_TRUE (key ('Z', shift, 'Z'));
    EXPECT_FALSE (view.autoZoom);
    EXPECT_EQ (view.viewStart, 0.0f);
    EXPECT_EQ (view.viewEnd, 1.0f);

    // Through the buttons: on, then "Ganz" turns it off and shows the whole loop.
    view.autoZoomButton.triggerClick();
    trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    EXPECT_TRUE (view.autoZoom);
    EXPECT_LT (span(), 1.0);
    view.wholeButton.triggerClick();
    trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    EXPECT_FALSE (view.autoZoom);
    EXPECT_FALSE (view.autoZoomButton.getToggleState());
    EXPECT_EQ (span(), 1.0);
}

TEST_F (SliceViewTest, ASliceOutsideTheViewScrollsIntoIt)
{
    load (8.0, { 0.1f, 0.7f, 0.8f });
    view.setView (0.0, 0.2);
    // The view keeps its width of 0.2 and moves so that the slice starts a tenth of that width in:
    // 0.7 - 0.02 = 0.68.
    view.selectSlice (2); // 0.7 .. 0.8
    EXPECT_NEAR (view.viewStart, 0.7 - 0.02, 1e-6);
    EXPECT_NEAR (span(), 0.2, 1e-6);
    view.selectSlice (9); // clamped to the last, 0.8 .. 1, which ends outside the view
    EXPECT_EQ (view.selected, 3);
    EXPECT_NEAR (view.viewStart, 0.8 - 0.02, 1e-6);
    EXPECT_NEAR (span(), 0.2, 1e-6);
    view.setView (0.0, 0.5);
    view.selectSlice (0); // 0 .. 0.1 lies in view: nothing moves
    EXPECT_EQ (view.viewStart, 0.0f);
    view.selectSlice (1); // 0.1 .. 0.7 does not fit: its start goes a tenth in
    EXPECT_NEAR (view.viewStart, 0.05, 1e-6);
}

// The markers at 0.5 and 0.505 are about 3 pixels apart, so their reaches overlap and the distance
// decides. The last marker still answers at 5.9 pixels to its right, but no longer at 6.
TEST_F (SliceViewTest, TheHitTestTakesTheNearestMarkerAndTheFirstOfEquals)
{
    load (1.0, { 0.3f, 0.5f, 0.5f, 0.505f });
    const float a = view.xOf (0.5f), b = view.xOf (0.505f);
    EXPECT_EQ (view.markerAt (a), 1) << "the first of two equal markers";
    EXPECT_EQ (view.markerAt (a - 1.0f), 1);
    EXPECT_EQ (view.markerAt (b - 0.4f), 3);
    EXPECT_EQ (view.markerAt (b + 5.9f), 3);
    EXPECT_EQ (view.markerAt (b + 6.0f), -1);

    // Thousands of markers: still the right one.
    std::vector<float> many;
    for (int i = 1; i < 2000; ++i)
        many.push_back ((float) i / 2000.0f);
    view.cuts = many;
    view.setView (0.4, 0.001);
    // The list starts at 1/2000, so the marker i/2000 has the index i - 1: 0.4005 is 801/2000 and
    // has index 800.
    EXPECT_EQ (view.markerAt (view.xOf (0.4005f)), 800);
}

// What the drawing shows, read from the pixels of a paint at scale 1.
TEST_F (SliceViewTest, DrawingShowsSlicesMarkersAndTheHighlight)
{
    load (1.0, { 0.25f, 0.5f });
    juce::Image image (juce::Image::ARGB, 608, 208, true);
    // Clears the image first, so nothing from an earlier paint shows through in the next
    // comparison. The image is as large as the view, which makes pixel and view coordinates the
    // same.
    const auto paint = [&]
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
    };
    const auto at = [&] (float f, int y) { return image.getPixelAt (juce::roundToInt (view.xOf (f)), y); };

    paint();
    const auto marker = at (0.25f, 10);
    EXPECT_GT (marker.getRed(), 150) << "a yellow marker line above the wave";
    EXPECT_LT (marker.getBlue(), 100);
    const auto evenSlice = at (0.1f, 30), oddSlice = at (0.35f, 30);
    EXPECT_NE (evenSlice, oddSlice);

    // The states are set directly instead of by clicks: slice 1 lies between the two cuts, and
    // marker 1 is the one at 0.5. Only the paint is tested here.
    view.playingSlice = 1;
    view.dragIndex = 1;
    paint();
    const auto lit = at (0.35f, 30);
    EXPECT_GT (lit.getRed(), oddSlice.getRed() + 20) << "the auditioned slice glows orange";
    const auto dragged = at (0.5f, 10);
    // Blue tells the two colours apart, since yellow has little of it and white a lot.
    EXPECT_GT (dragged.getBlue(), 150) << "the dragged marker is white";

    // Without a sample only the hint: no markers.
    view.sample = nullptr;
    paint();
    EXPECT_LT (at (0.25f, 10).getRed(), 60);
}

// The waveform editor's handles, view and audition, driven by synthetic mouse events.
#include "ui/wave/WaveEditor.h"

#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

using trova::P;
using trova::test::ChangeCounter;
using trova::test::kitValue;
using trova::test::leftButton;
using trova::test::makeSample;
using trova::test::mouseAt;
using trova::test::NoteLog;
using trova::test::pendingSnapshot;
using trova::test::ProcessorAccess;
using trova::test::setKitValue;
using H = WaveEditor::Handle;

namespace
{
// Values written into the kit reach the handles through refresh(), so each test that sets values
// with setKitValue() calls refresh() before it asks for positions. At the fixture's width of 592
// the waveform spans x 8 to 584, so x = 8 + 576 * fraction while the view is whole, and 57.6 px
// are 100 ms of this sample.
struct WaveHandles : trova::test::WaveFixture
{
    // A 1 s sample, region 0.2 .. 0.6, markers grabbed low in the waveform (clear of the envelope).
    void SetUp() override
    {
        // Written before show(), whose refresh() then places the markers: 0.2 lies at x 123.2 and
        // 0.6 at x 353.6.
        setKitValue (processor, 0, P::start, 0.2f);
        setKitValue (processor, 0, P::end, 0.6f);
        show (makeSample (1.0));
    }

    // Takes x from the current view, so call it again after a zoom or a refresh. The fixed y 130
    // lies inside the marker area, which runs from y 50 up to but not including y 151.
    juce::Point<float> markerGrip (H h) const { return { wave->handlePosition (h).x, 130.0f }; }
};
} // namespace

TEST_F (WaveHandles, MarkersStayInOrderAndApart)
{
    ASSERT_EQ (wave->handleAt (markerGrip (H::start)), H::start);
    // x 580 is fraction 0.993, far past the end marker at 0.6. The start marker must stop 0.001
    // before the end instead of crossing or pushing it.
    press (markerGrip (H::start));
    moveTo ({ 580.0f, 130.0f });
    release ({ 580.0f, 130.0f });
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::start), 0.6f - 0.001f);

    // The drag left start at 0.599. It goes back to 0.2 so that the end marker has a distance to
    // travel in the mirrored case.
    setKitValue (processor, 0, P::start, 0.2f);
    wave->refresh();
    press (markerGrip (H::end));
    // x 8 is fraction 0, left of the start marker, so the end marker is held at 0.2 + 0.001.
    moveTo ({ 8.0f, 130.0f });
    release ({ 8.0f, 130.0f });
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::end), 0.2f + 0.001f);

    // Beside the grip or outside the marker area nothing is grabbed.
    setKitValue (processor, 0, P::end, 0.6f);
    wave->refresh();
    const float xs = wave->handlePosition (H::start).x;
    // Probes the edges of the grab zone: 6 px to the side is already a miss, y 50 is the first row
    // that grabs, and y 151 (58 + 93) is the first row below it.
    EXPECT_EQ (wave->handleAt ({ xs + 6.0f, 130.0f }), H::none);
    EXPECT_EQ (wave->handleAt ({ xs, 49.0f }), H::none);
    EXPECT_EQ (wave->handleAt ({ xs, 50.0f }), H::start);
    EXPECT_EQ (wave->handleAt ({ xs, 58.0f + 93.0f }), H::none);
}

TEST_F (WaveHandles, EnvelopeTimesFollowThePlayDirection)
{
    setKitValue (processor, 0, P::hold, 50.0f); // apart from the attack handle
    wave->refresh();
    // Measured relative to the value found here, so the expectation does not depend on the
    // attack's default.
    const float before = kitValue (processor, 0, P::attack);
    auto from = wave->handlePosition (H::attack);
    dragHandle (H::attack, from + juce::Point<float> (57.6f, 0.0f)); // 57.6 px of 576 = 100 ms
    EXPECT_NEAR (kitValue (processor, 0, P::attack), before + 100.0f, 0.01f);

    // In reverse the envelope starts at the end marker and runs leftwards. The attack stays above
    // zero because the strict comparison below needs its handle left of endX, if only by the 0.1
    // px that 0.2 ms amount to.
    setKitValue (processor, 0, P::attack, 0.2f);
    setKitValue (processor, 0, P::reverse, 1.0f);
    wave->refresh();
    const float endX = wave->handlePosition (H::end).x;
    for (const auto h : { H::attack, H::hold, H::decaySustain })
        EXPECT_LT (wave->handlePosition (h).x, endX) << (int) h;

    from = wave->handlePosition (H::attack);
    // The same 57.6 px as before with the sign turned: 0.2 ms + 100 ms = 100.2 ms.
    dragHandle (H::attack, from - juce::Point<float> (57.6f, 0.0f));
    EXPECT_NEAR (kitValue (processor, 0, P::attack), 100.2f, 0.01f) << "leftwards lengthens it in reverse";
}

TEST_F (WaveHandles, ReleaseOnlyInGateAndDefaultsByDoubleClick)
{
    setKitValue (processor, 0, P::envMode, 0.0f); // One-Shot
    wave->refresh();
    // Asks for "not release" rather than "none", since another handle may be within reach of the
    // same point.
    EXPECT_NE (wave->handleAt (wave->handlePosition (H::release)), H::release);
    // Field 4 belongs to the release. The tolerance is needed because JUCE keeps a component's
    // alpha in 8 bits: 0.45 comes back as 115 / 255, about 0.451.
    EXPECT_NEAR (wave->fields[4]->getAlpha(), 0.45f, 0.005f);

    setKitValue (processor, 0, P::envMode, 1.0f); // Gate
    wave->refresh();
    EXPECT_EQ (wave->handleAt (wave->handlePosition (H::release)), H::release);
    EXPECT_FLOAT_EQ (wave->fields[4]->getAlpha(), 1.0f);

    // Both values are moved off their defaults first, otherwise a double click that did nothing
    // would pass as well.
    setKitValue (processor, 0, P::decay, 1200.0f);
    setKitValue (processor, 0, P::sustain, 0.3f);
    wave->refresh();
    const auto at = wave->handlePosition (H::decaySustain);
    // Calls the double-click handler directly with a click count of 2; no press or release comes
    // before it, so no drag is in progress.
    wave->mouseDoubleClick (mouseAt (*wave, at, leftButton, at, 2));
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::decay), 300.0f);
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::sustain), 1.0f);
    EXPECT_FLOAT_EQ (wave->fields[2]->value, 300.0f) << "the idle field follows";
}

TEST_F (WaveHandles, TheDecaySustainHandleIsOneEditPerEvent)
{
    setKitValue (processor, 0, P::hold, 50.0f); // apart from the attack handle
    setKitValue (processor, 0, P::decay, 300.0f);
    setKitValue (processor, 0, P::sustain, 0.6f);
    wave->refresh();
    ChangeCounter changes (processor.broadcaster);
    changes.take();

    // Right lengthens the decay, down lowers the sustain: both land in one published snapshot.
    const auto from = wave->handlePosition (H::decaySustain);
    press (from);
    // Taken after the press, so a difference further down comes from the drag step and not from
    // grabbing the handle.
    const auto before = pendingSnapshot (processor);
    moveTo (from + juce::Point<float> (57.6f, 10.0f));
    const auto after = pendingSnapshot (processor);
    // Compares the snapshot objects, not their contents. It is an ASSERT because the checks on
    // `after` mean nothing if no new snapshot was published.
    ASSERT_NE (after, before);
    EXPECT_NEAR (kitValue (processor, 0, P::decay), 400.0f, 0.01f);
    EXPECT_LT (kitValue (processor, 0, P::sustain), 0.6f);
    EXPECT_FLOAT_EQ (after->cells[0].params[(size_t) P::decay], kitValue (processor, 0, P::decay));
    EXPECT_FLOAT_EQ (after->cells[0].params[(size_t) P::sustain], kitValue (processor, 0, P::sustain));
    EXPECT_EQ (changes.take(), 1);
    release (from);

    // Through the window both still arrive, the decay first.
    std::vector<std::pair<P, float>> handed;
    // Once this callback is set, edits are handed to it instead of being written to the kit. It
    // takes one pair per call, so a gesture on two parameters arrives as two calls.
    wave->onParamChange = [&handed] (P p, float v) { handed.emplace_back (p, v); };
    const auto at = wave->handlePosition (H::decaySustain);
    wave->mouseDoubleClick (mouseAt (*wave, at, leftButton, at, 2));
    ASSERT_EQ (handed.size(), 2u);
    EXPECT_EQ (handed[0], std::make_pair (P::decay, 300.0f));
    EXPECT_EQ (handed[1], std::make_pair (P::sustain, 1.0f));

    // A window that takes a gesture's pairs together gets them in one call, and every single
    // change as a call of one pair.
    std::vector<std::vector<std::pair<P, float>>> gestures;
    // The earlier callback stays set on purpose: the empty `handed` below shows that this one
    // takes precedence and that a change is not reported twice.
    wave->onParamsChange = [&gestures] (const std::vector<std::pair<P, float>>& values) { gestures.push_back (values); };
    handed.clear();
    const auto moved = wave->handlePosition (H::decaySustain);
    wave->mouseDoubleClick (mouseAt (*wave, moved, leftButton, moved, 2));
    wave->set (P::attack, 5.0f);
    EXPECT_TRUE (handed.empty());
    ASSERT_EQ (gestures.size(), 2u);
    EXPECT_EQ (gestures[0], (std::vector<std::pair<P, float>> { { P::decay, 300.0f }, { P::sustain, 1.0f } }));
    EXPECT_EQ (gestures[1], (std::vector<std::pair<P, float>> { { P::attack, 5.0f } }));
    EXPECT_EQ (kitValue (processor, 0, P::attack), 0.2f) << "the kit is the window's to change";
}

TEST_F (WaveHandles, HitTestTies)
{
    // A strip without waveform width puts every handle at x 8, so distances tie exactly;
    // 103 high gives an envelope 16 pixels tall.
    wave->setSize (16, 103);
    // Gate mode brings the release handle into the hit test. With hold at 0 and sustain at 1, the
    // attack, hold and decay/sustain handles all sit at y 60. On equal distance the later one in
    // the order attack, hold, decay/sustain, release wins.
    setKitValue (processor, 0, P::envMode, 1.0f);
    setKitValue (processor, 0, P::hold, 0.0f);
    setKitValue (processor, 0, P::sustain, 1.0f);
    wave->refresh();
    EXPECT_EQ (wave->handleAt ({ 8.0f, 60.0f }), H::decaySustain) << "attack, hold and decay/sustain on one spot";

    // The envelope spans y 60 to 76, so sustain 0.5 is 60 + 16 * 0.5 = 68. At y 60 that handle is
    // now 8 px away and hold wins; y 72 is 4 px from both 68 and 76, and the later handle,
    // release, wins.
    setKitValue (processor, 0, P::sustain, 0.5f); // decay/sustain at y 68, release at y 76
    wave->refresh();
    EXPECT_EQ (wave->handleAt ({ 8.0f, 60.0f }), H::hold) << "attack and hold on one spot";
    EXPECT_EQ (wave->handleAt ({ 8.0f, 72.0f }), H::release) << "midway between decay/sustain and release";

    setKitValue (processor, 0, P::envMode, 0.0f);
    wave->refresh();
    EXPECT_EQ (wave->handleAt ({ 8.0f, 72.0f }), H::decaySustain) << "no release in One-Shot";
}

TEST_F (WaveHandles, ChangesGoToTheWindowOrStraightIntoTheCell)
{
    ChangeCounter changes (processor.broadcaster);
    changes.take();

    // Direct: one write, one publication and one change message per drag step.
    setKitValue (processor, 0, P::attack, 20.0f); // apart from the hold handle
    wave->refresh();
    auto from = wave->handlePosition (H::hold);
    press (from);
    for (int step = 1; step <= 3; ++step)
    {
        const auto before = pendingSnapshot (processor);
        // The offset counts from the press point, not from the previous step: 10, 20, then 30 px,
        // about 17.4 ms of hold apiece.
        moveTo (from + juce::Point<float> (10.0f * step, 0.0f));
        // The editor keeps its own copy of the cell. A direct write has to change both copies
        // alike, as no refresh() runs between the steps.
        EXPECT_NEAR (kitValue (processor, 0, P::hold), wave->cell[P::hold], 1e-6f);
        EXPECT_NE (pendingSnapshot (processor), before) << step;
        // take() returns a running total and does not start again at zero, hence `step` and not 1.
        EXPECT_EQ (changes.take(), step);
    }
    release (from);

    // Through the window: the kit is not touched here.
    std::vector<std::pair<P, float>> handed;
    wave->onParamChange = [&handed] (P p, float v) { handed.emplace_back (p, v); };
    // Baselines for the window case. The kit value, the snapshot object and the message total must
    // all be the same after the drag.
    const float kept = kitValue (processor, 0, P::hold);
    const auto snapshot = pendingSnapshot (processor);
    const int messages = changes.take();
    from = wave->handlePosition (H::hold);
    const float held = wave->cell[P::hold];
    press (from);
    moveTo (from + juce::Point<float> (57.6f, 0.0f));
    release (from);
    // Press and release report nothing by themselves; the single drag step accounts for the one
    // call.
    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0].first, P::hold);
    EXPECT_NEAR (handed[0].second, held + 100.0f, 0.01f);
    EXPECT_EQ (kitValue (processor, 0, P::hold), kept);
    EXPECT_EQ (pendingSnapshot (processor), snapshot);
    EXPECT_EQ (changes.take(), messages);
}

TEST_F (WaveHandles, DirectWritesRefuseNoNumberAndNoCell)
{
    ChangeCounter changes (processor.broadcaster);
    changes.take();
    // NaN is dropped: decay keeps its default and no message goes out. Infinity is accepted but
    // limited to the parameter's maximum, which makes the one message counted below.
    wave->set (P::decay, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::decay), trova::spec (P::decay).def);
    wave->set (P::decay, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (kitValue (processor, 0, P::decay), trova::spec (P::decay).max);
    EXPECT_EQ (changes.take(), 1);

    // Valid cells are 0 to 127, so this tries one below, one above and one far outside. The scan
    // over all cells then shows that 50 did not land in some other cell.
    for (const int bad : { -1, 128, 5000 })
    {
        wave->cellIndex = bad;
        wave->set (P::decay, 50.0f); // no cell to write
    }
    EXPECT_EQ (changes.take(), 1);
    for (int c = 0; c < trova::kNumCells; ++c)
        ASSERT_NE (kitValue (processor, c, P::decay), 50.0f) << c;
}

TEST_F (WaveHandles, MinimumSpanOnShortAndLongSamples)
{
    show (makeSample (0.01));
    // The smallest view depends on the sample's length: 0.2 of 10 ms is 2 ms, while 0.0002 of 100
    // s is 20 ms.
    EXPECT_FLOAT_EQ (wave->minSpan(), 0.2f);
    // More steps than needed, to push against the limit. A full step scales the view by 2^-2.5,
    // about 0.18, so two steps would pass 0.2 and five would pass 0.0002.
    for (int i = 0; i < 30; ++i)
        wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (wave->viewEnd - wave->viewStart, 0.2f, 1e-6f);

    // One channel keeps the buffer down to 4.41 million frames. The zoom below uses the command
    // key, which works like shift.
    show (makeSample (100.0, 1));
    EXPECT_FLOAT_EQ (wave->minSpan(), 0.0002f);
    for (int i = 0; i < 30; ++i)
        wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::commandModifier);
    EXPECT_NEAR (wave->viewEnd - wave->viewStart, 0.0002f, 1e-6f);
    EXPECT_GE (wave->viewStart, 0.0f);
    EXPECT_LE (wave->viewEnd, 1.0f);
}

TEST_F (WaveHandles, WheelZoomsAboutThePointerAndPans)
{
    const juce::Point<float> at { 152.0f, 100.0f }; // fraction 0.25
    // Read before the wheel event, because fractionAt() depends on the view that the event
    // changes. Halving about 0.25 gives the view 0.125 to 0.625.
    const double anchor = wave->fractionAt (at.x);
    wheel (at, 0.0f, 0.4f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (wave->viewEnd - wave->viewStart, 1.0 / 2.0, 1e-6) << "2^(-2.5 * 0.4)";
    EXPECT_NEAR (wave->fractionAt (at.x), anchor, 1e-6) << "the fraction under the pointer stays";

    const float start = wave->viewStart;
    wheel (at, 0.0f, -0.2f); // down: towards the end by a tenth of a view
    EXPECT_NEAR (wave->viewStart, start + 0.05f, 1e-6f);

    // Far more than the sample has left. The view must stop with its end at 1 instead of running
    // past it.
    wheel (at, 0.0f, -100.0f);
    EXPECT_FLOAT_EQ (wave->viewEnd, 1.0f) << "the view stays inside the sample";
}

TEST_F (WaveHandles, AutoZoomFitsTheMarkersUntilTheWheelOrAPinch)
{
    const auto click = [] (juce::Button& b)
    {
        // JUCE's triggerClick() only posts a message, so the button's handler has not run until
        // the queue is pumped.
        b.triggerClick();
        trova::test::pumpMessages (trova::test::noTimeBound, 10000);
    };

    click (wave->autoZoomButton);
    ASSERT_TRUE (wave->autoZoom);
    EXPECT_NEAR (wave->viewStart, 0.2f - 0.024f, 1e-6f); // 6 % of the 0.4 region on each side
    EXPECT_NEAR (wave->viewEnd, 0.6f + 0.024f, 1e-6f);

    // A marker drag refits once the mouse is up.
    press (markerGrip (H::end));
    // xOf() converts through the zoomed view. The release repeats the same call and gets the same
    // x, because the view does not refit until the mouse is up.
    moveTo ({ wave->xOf (0.5), 130.0f });
    EXPECT_NEAR (wave->viewEnd, 0.624f, 1e-6f) << "not while dragging";
    release ({ wave->xOf (0.5), 130.0f });
    // The region is now 0.2 to 0.5, and 6 % of 0.3 is 0.018.
    EXPECT_NEAR (wave->viewStart, 0.2f - 0.018f, 1e-5f);
    EXPECT_NEAR (wave->viewEnd, 0.5f + 0.018f, 1e-5f);

    // Shift + wheel zooms and unticks; marker drags no longer refit.
    wheel ({ 300.0f, 100.0f }, 0.0f, 0.4f, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (wave->autoZoom);
    EXPECT_FALSE (wave->autoZoomButton.getToggleState());
    // Compared exactly afterwards: with auto zoom off, a marker drag must leave the view
    // untouched, not merely close.
    const float vs = wave->viewStart, ve = wave->viewEnd;
    press (markerGrip (H::end));
    moveTo ({ wave->xOf (0.45), 130.0f });
    release ({ wave->xOf (0.45), 130.0f });
    EXPECT_EQ (wave->viewStart, vs);
    EXPECT_EQ (wave->viewEnd, ve);

    // A plain wheel unticks too.
    click (wave->autoZoomButton);
    ASSERT_TRUE (wave->autoZoom);
    wheel ({ 300.0f, 100.0f }, 0.0f, 0.1f);
    EXPECT_FALSE (wave->autoZoom);

    // A pinch zooms by 1 / scale about the pointer and always unticks; no scale, no zoom.
    click (wave->wholeButton);
    EXPECT_EQ (wave->viewStart, 0.0f);
    EXPECT_EQ (wave->viewEnd, 1.0f);
    const auto at = mouseAt (*wave, { 152.0f, 100.0f }, {}, { 152.0f, 100.0f });
    // A scale of zero or below has no usable inverse, so it must leave the view whole. Scale 4
    // then gives a span of 1 / 4.
    wave->mouseMagnify (at, 0.0f);
    wave->mouseMagnify (at, -2.0f);
    EXPECT_EQ (wave->viewEnd - wave->viewStart, 1.0f);
    wave->mouseMagnify (at, 4.0f);
    EXPECT_NEAR (wave->viewEnd - wave->viewStart, 0.25f, 1e-6f);
    EXPECT_NEAR (wave->fractionAt (152.0f), 0.25, 1e-6);
    click (wave->autoZoomButton);
    ASSERT_TRUE (wave->autoZoom);
    wave->mouseMagnify (at, 0.5f);
    EXPECT_FALSE (wave->autoZoom);

    // Off by its button: the whole sample again.
    click (wave->autoZoomButton);
    click (wave->autoZoomButton);
    EXPECT_FALSE (wave->autoZoom);
    EXPECT_EQ (wave->viewEnd - wave->viewStart, 1.0f);
}

TEST_F (WaveHandles, TheViewResetsForANewCellOrSampleObject)
{
    wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::shiftModifier);
    const float span = wave->viewEnd - wave->viewStart;
    ASSERT_LT (span, 0.5f);

    setKitValue (processor, 0, P::decay, 900.0f); // an unrelated change keeps the view
    wave->refresh();
    EXPECT_EQ (wave->viewEnd - wave->viewStart, span);

    // Length and content match the old sample, so the reset shows that the editor compares sample
    // objects.
    trova::test::putSample (processor, 0, makeSample (1.0)); // equal length, another object
    wave->refresh();
    EXPECT_EQ (wave->viewEnd - wave->viewStart, 1.0f);

    wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::shiftModifier);
    // The reverse case: the sample object stays and the cell changes. The zoom just before makes
    // the reset visible.
    trova::test::putSample (processor, 1, wave->sample); // the same object in another cell
    wave->cellIndex = 1;
    wave->refresh();
    EXPECT_EQ (wave->viewEnd - wave->viewStart, 1.0f);

    // Without a sample nothing zooms.
    wave->cellIndex = 2;
    // With no sample there are no handles to grab either, even exactly where handlePosition() puts
    // one.
    wave->refresh();
    wheel ({ 300.0f, 100.0f }, 0.0f, 1.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (wave->viewEnd - wave->viewStart, 1.0f);
    EXPECT_EQ (wave->handleAt (wave->handlePosition (H::attack)), H::none);
}

TEST_F (WaveHandles, AClickAuditionsTheKeyItPressed)
{
    NoteLog notes (processor.keyboardState);
    const juce::Point<float> onWave { 400.0f, 120.0f };
    // Guards the rest of the test: if a handle lay at this point, the click would grab it and play
    // no note.
    ASSERT_EQ (wave->handleAt (onWave), H::none);

    press (onWave);
    release (onWave);
    ASSERT_EQ (notes.events.size(), 2u);
    EXPECT_TRUE (notes.events[0].on);
    EXPECT_EQ (notes.events[0].channel, 1);
    EXPECT_EQ (notes.events[0].note, 36);
    EXPECT_FLOAT_EQ (notes.events[0].velocity, 0.85f);
    EXPECT_FALSE (notes.events[1].on);
    EXPECT_EQ (notes.events[1].note, 36);

    // A click that grabs a handle plays nothing.
    notes.events.clear();
    press (wave->handlePosition (H::hold));
    release (wave->handlePosition (H::hold));
    EXPECT_TRUE (notes.events.empty());

    // The key changes while the mouse is held (a refresh in between): the pressed key is released.
    press (onWave);
    // The release must use the key remembered from the press. Looking the key up again would send
    // note-off for 50 and leave 36 sounding.
    processor.setCellKeyRange (0, 50, 50);
    wave->refresh();
    release (onWave);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 36));
    ASSERT_EQ (notes.events.size(), 2u);
    EXPECT_EQ (notes.events[1].note, 36);

    // A cell without a key is not auditioned.
    notes.events.clear();
    // -1 marks a cell without a key; neither a note-on nor a note-off may be sent for it.
    processor.setCellKeyRange (0, -1, -1);
    wave->refresh();
    press (onWave);
    release (onWave);
    EXPECT_TRUE (notes.events.empty());
}

TEST_F (WaveHandles, AHeldAuditionEndsWithTheEditor)
{
    press ({ 400.0f, 120.0f });
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 36));
    // Destroys the editor between press and release. The processor lives on, so without a note-off
    // from the editor the key would stay down. `wave` is null from here on, so the mouse helpers
    // must not be used.
    wave.reset();
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 36));
}

TEST_F (WaveHandles, ThePlayPositionFollowsTheEngine)
{
    auto& playheads = ProcessorAccess::engine (processor).playheads;
    playheads[0].store (0.4f);
    // A different value for cell 1, to show that the editor reads the entry of the cell it
    // displays, cell 0.
    playheads[1].store (0.9f);

    // The 30 Hz timer, run by the message queue for at most two seconds.
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    while (wave->playhead != 0.4f && juce::Time::getMillisecondCounter() < until)
    {
        // Timer callbacks arrive through the message queue, so the loop has to pump it; the sleep
        // lets time pass between ticks about 33 ms apart.
        trova::test::pumpMessages (trova::test::noTimeBound, 10000);
        juce::Thread::sleep (5);
    }
    EXPECT_EQ (wave->playhead, 0.4f);

    playheads[0].store (-1.0f);
    // The limit moves on by two seconds, so this wait has at least that long even if the first one
    // used up its time.
    while (wave->playhead != -1.0f && juce::Time::getMillisecondCounter() < until + 2000)
    {
        trova::test::pumpMessages (trova::test::noTimeBound, 10000);
        juce::Thread::sleep (5);
    }
    EXPECT_EQ (wave->playhead, -1.0f);
}

/*
 * Draws a cell's sound as a waveform with its envelope on top, and lets the user edit, audition
 * and replace that sound. refresh() copies the cell from the processor and picks the sound to
 * show; painting and hit-testing then work from that copy. Edits from the value fields, handle
 * drags and double-clicks meet in set(), which clamps them, updates the copy and passes them on.
 * Places in the sample are fractions from 0 to 1, envelope times are milliseconds from the play
 * origin, and xOf() and fractionAt() tie fractions to pixels through the current view. A 30 Hz
 * timer follows the play position.
 */
#include "ui/wave/WaveEditor.h"

#include "i18n/I18n.h"
#include "model/DawText.h"
#include "model/DropInterpreter.h"
#include "processor/TrovalinProcessor.h"
#include "ui/DecimalComma.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/wave/SynthPreview.h"

#include <array>
#include <cmath>

using trova::P;

namespace
{
namespace ids = trova::retranslateIds;

// Geometry of the strip (local pixels): the waveform rectangle starts at (8, 54), the envelope's
// level 1 lies at y 60, the fields stand at y 24.
constexpr float left = 8.0f;
constexpr float waveTop = 54.0f;
// Six pixels below the waveform's top edge, so a handle at full level keeps most of its circle
// inside the panel.
constexpr float envTop = 60.0f;
constexpr int fieldY = 24, fieldH = 21;
constexpr float grabRadius = 10.0f;  // envelope handles
constexpr float markerReach = 6.0f;  // markers, across
// A fraction of the sample, not a time: in a sample of 2 seconds it is 2 ms. mouseDrag() applies
// it while a marker is pulled.
constexpr float markerGap = 0.001f;  // start and end never come closer
constexpr int auditionChannel = 1;
constexpr float auditionVelocity = 0.85f;

const juce::Colour panel { 0xff04102au };

const char* const dragTip = "Ziehen: ändern (Shift: fein) · Doppelklick: eintippen";
const char* const velTip = "Wie stark der Anschlag den Pegel bestimmt\nZiehen: ändern (Shift: fein) · Doppelklick: eintippen";
const char* const autoZoomTip = "Zeigt immer den Bereich zwischen Start- und Endmarke";
// X11 delivers no pinch, and Ctrl zooms as Shift does.
const char* const wholeTip = "Ganzes Sample zeigen. Zoomen: Shift oder Ctrl + Mausrad, verschieben: Mausrad";

// A path without a slash comes back whole, so a bare file name is shown as it is.
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

// The grid steps in milliseconds, finest first; beyond the last, 120000.
constexpr std::array<double, 16> gridSteps { 1, 2, 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000, 30000, 60000 };
// gridStep() falls back to this when even a line per minute would stand too close.
constexpr double coarsestStep = 120000.0;
// A view shows at most this many grid lines (a guard: the steps keep them to a handful).
constexpr int maxGridLines = 2000;
} // namespace

// The fields are built in the order of fieldParams, and captions runs parallel to it.
// updateFields() dims index 4 as Release and resized() sets index 5 apart at the right edge, so a
// change of order has to be carried through to both.
WaveEditor::WaveEditor (TrovalinProcessor& p) : processor (p)
{
    static const char* const captions[] = { "A:", "H:", "D:", "S:", "R:", "Vel:" };
    for (size_t i = 0; i < std::size (fieldParams); ++i)
    {
        auto field = std::make_unique<NumberField> (fieldParams[i], captions[i]);
        trova::setTranslatedTip (*field, *field, fieldParams[i] == P::velVolume ? velTip : dragTip);
        // The parameter is captured by value, since the loop variable is gone when the callback
        // runs. While the field is dragged it is not idle, so the updateFields() inside set() does
        // not write back into it.
        field->onChange = [this, param = fieldParams[i]] (float v)
        {
            set (param, v);
            repaint();
        };
        // Added hidden: updateFields() shows the fields once the cell has a sound of its own.
        addChildComponent (*field);
        fields.push_back (std::move (field));
    }

    trova::setTranslatedText (autoZoomButton, "Auto-Zoom");
    trova::setTranslatedTip (autoZoomButton, autoZoomButton, autoZoomTip);
    // The button flips its state before onClick runs, so the handler reads the new state.
    autoZoomButton.setClickingTogglesState (true);
    autoZoomButton.onClick = [this]
    {
        autoZoom = autoZoomButton.getToggleState();
        if (autoZoom)
            fitToMarkers();
        else
            showWhole();
        repaint();
    };

    trova::setTranslatedText (wholeButton, "Ganz");
    trova::setTranslatedTip (wholeButton, wholeButton, wholeTip);
    wholeButton.onClick = [this]
    {
        // Auto-Zoom has to go off as well, or the next refresh() would fit the view to the markers
        // again.
        untickAutoZoom();
        showWhole();
        repaint();
    };

    for (auto* b : { &autoZoomButton, &wholeButton })
    {
        // A click on either button leaves the keyboard focus where it was.
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        addChildComponent (*b);
    }

    // The timer only moves the play line. The cell's contents are read by refresh(), called here
    // once so that the first paint has a cell to show.
    startTimerHz (30);
    refresh();
}

WaveEditor::~WaveEditor()
{
    stopTimer();
    releaseAudition(); // a window closed with the mouse held must not leave the note sounding
}

// ---------------------------------------------------------------------------------------------
// Refresh

void WaveEditor::refresh()
{
    // A copy of the cell: set() writes into it first, so the picture follows an edit without
    // waiting for another refresh.
    cell = processor.getCell (cellIndex);
    sample = cell.layers.empty() ? nullptr : cell.layers.front().sample;

    if (cell.source == trova::Source::synth)
    {
        // Rendering a note can mean up to 3 seconds of audio, so it is repeated only when the
        // synth values differ from those last rendered. The valid flag covers the first time, when
        // the remembered values might happen to equal the cell's.
        if (! synthPreviewValid || synthPreviewParams != cell.synth)
        {
            synthPreview = trova::wave::renderSynthPreview (cell.synth);
            synthPreviewParams = cell.synth;
            synthPreviewValid = true;
            ++synthRenders;
        }
        sample = synthPreview;
    }

    showingPreview = false;
    // Taken before the preview below can replace the sample: the fields belong to the cell's own
    // sound and stay hidden when an empty cell merely shows a file being previewed.
    ownSound = sample != nullptr;
    updateFields();

    {
        // The inner braces hold the kit lock just long enough to copy the preview's pointer. The
        // view and button work after them runs without it.
        const auto k = processor.lockKit();
        if (k->previewCell == cellIndex && k->previewSample != nullptr)
        {
            sample = k->previewSample;
            showingPreview = true;
        }
    }

    // `sample` holds the object `lastSample` names until this very comparison, so the address
    // cannot have been reused by another sample meanwhile.
    if (cellIndex != lastCell || sample.get() != lastSample)
    {
        // Another cell or another sound starts with the whole sample in view, while a changed
        // envelope or marker value keeps the zoom. A synth cell whose sound values change gets a
        // newly rendered object, so its view starts over too.
        lastCell = cellIndex;
        lastSample = sample.get();
        viewStart = 0.0f;
        viewEnd = 1.0f;
    }

    // Not during a drag: the view would slide away under the pointer and the dragged value would
    // run off with it. mouseUp() makes up for it when a marker was moved.
    if (autoZoom && dragHandle == Handle::none)
        fitToMarkers();

    autoZoomButton.setVisible (sample != nullptr);
    wholeButton.setVisible (sample != nullptr);
    repaint();
}

void WaveEditor::set (P p, float v)
{
    // The one-value form uses the list form, so clamping and routing exist once.
    set ({ { p, v } });
}

// Clamps the values, stores them in the local copy and hands them to the first receiver there is:
// onParamsChange with the whole batch, else onParamChange value by value, else the processor for
// this cell. With a callback set, the cell index need not be valid.
void WaveEditor::set (std::initializer_list<std::pair<P, float>> values)
{
    if (! onParamsChange && ! onParamChange && ! trova::validCell (cellIndex))
        return; // nowhere to write

    std::vector<std::pair<P, float>> changed;
    for (auto [p, v] : values)
    {
        const int pi = (int) p;
        // A NaN is dropped here because jlimit would let it through: both of its comparisons are
        // false for a NaN. The other values of the same call still go ahead.
        if (pi < 0 || pi >= trova::kNumParams || std::isnan (v))
            continue;
        const auto& s = trova::spec (p);
        // The receivers get the clamped value, the same one the copy holds, so the display and the
        // stored sound agree.
        v = juce::jlimit (s.min, s.max, v);
        cell[p] = v;
        changed.emplace_back (p, v);
    }
    if (changed.empty())
        return;
    // Before the callbacks, so the fields already match the copy if a receiver looks at them or
    // calls refresh().
    updateFields();

    if (onParamsChange)
    {
        // Values set together travel together: a drag of the decay/sustain handle arrives here as
        // one change of two parameters.
        onParamsChange (changed);
        return;
    }
    if (onParamChange)
    {
        for (const auto& [p, v] : changed)
            onParamChange (p, v);
        return;
    }

    processor.setCellParams ({ cellIndex }, changed, cellIndex, false);
}

void WaveEditor::updateFields()
{
    for (size_t i = 0; i < fields.size(); ++i)
    {
        auto& f = *fields[i];
        f.setVisible (ownSound);
        const float v = cell[fieldParams[i]];
        // A field being dragged or typed into keeps its own value, so a refresh from elsewhere
        // cannot pull it out of the user's hand. Comparing first saves a repaint for unchanged
        // fields.
        if (f.isIdle() && f.value != v)
        {
            f.value = v;
            f.repaint();
        }
    }
    // Release only acts in Gate mode.
    fields[4]->setAlpha (gate() ? 1.0f : 0.45f);
}

// ---------------------------------------------------------------------------------------------
// Geometry and time axis

double WaveEditor::lengthMs() const noexcept
{
    // Written as a negated comparison so that a NaN rate takes the fallback as well. The result is
    // at least 1 ms in every case, which lets callers divide by it: 44100 frames at 44100 Hz give
    // 1000, an empty buffer gives 1.
    if (sample == nullptr || ! (sample->sampleRate > 0.0))
        return 1000.0;
    return std::max (1.0, (double) sample->buffer.getNumSamples() / sample->sampleRate * 1000.0);
}

float WaveEditor::xOf (double fraction) const noexcept
{
    const double span = (double) viewEnd - (double) viewStart;
    return (float) ((fraction - viewStart) / span * waveW() + left);
}

double WaveEditor::fractionAt (float x) const noexcept
{
    const float w = waveW();
    // A strip without width has no scale to divide by; every x then means the start of the view.
    if (w <= 0.0f)
        return viewStart;
    // Not clamped, so a pointer left of the waveform can give a fraction below the view or even
    // below 0. Envelope drags rely on that to go on past the edge; marker drags clamp it
    // themselves.
    return ((double) x - left) / w * ((double) viewEnd - (double) viewStart) + viewStart;
}

// Where playing begins, whichever way round the markers stand. With start 0.8 and end 0.2, forward
// play begins at 0.2 and playEnd() is 0.8; reversed, the two swap. Envelope times count from here.
double WaveEditor::origin() const noexcept
{
    const double s = cell[P::start], e = cell[P::end];
    return reversed() ? std::max (s, e) : std::min (s, e);
}

double WaveEditor::playEnd() const noexcept
{
    const double s = cell[P::start], e = cell[P::end];
    return reversed() ? std::min (s, e) : std::max (s, e);
}

// How long the drawing lets the sustain last before the note-off, as the real length of a held key
// is unknown: 12 % of the played region, at least 20 ms. A region of 500 ms gets 60 ms, one of 100
// ms would get 12 and so gets 20. The handle positions, the curve and the release drag share this
// value and must go on doing so, or the handle would leave the curve.
double WaveEditor::noteOffGap() const noexcept
{
    return std::max (20.0, 0.12 * std::abs (playEnd() - origin()) * lengthMs());
}

bool WaveEditor::inMarkerArea (juce::Point<float> p) const noexcept
{
    // Four pixels of tolerance above and below, so that a marker can also be caught at its very
    // ends.
    return p.x >= left && p.x < left + waveW() && p.y >= waveTop - 4.0f && p.y < waveTop + waveH() + 4.0f;
}

// The stages follow one another, so each handle lies at the sum of the times up to its own.
// mouseDrag() undoes these formulas; a change here needs its counterpart there, or a handle jumps
// when it is grabbed.
juce::Point<float> WaveEditor::handlePosition (Handle h) const
{
    const double a = cell[P::attack], ho = cell[P::hold], d = cell[P::decay], r = cell[P::release];
    const float e = envH();
    switch (h)
    {
        // This height only serves the value bubble: a marker is drawn over the full height and
        // grabbed by its x alone.
        case Handle::start: return { xOf (cell[P::start]), 63.0f };
        case Handle::end: return { xOf (cell[P::end]), 63.0f };
        case Handle::attack: return { xAtTime (a), envTop };
        case Handle::hold: return { xAtTime (a + ho), envTop };
        // Level 1 is at the top and level 0 at the bottom: with an envelope 80 high, a sustain of
        // 0.25 lies at 60 + 80 * 0.75 = 120.
        case Handle::decaySustain: return { xAtTime (a + ho + d), envTop + e * (1.0f - cell[P::sustain]) };
        case Handle::release: return { xAtTime (a + ho + d + noteOffGap() + r), envTop + e };
        case Handle::none: break;
    }
    return {};
}

// Envelope handles are tried before markers, so a handle lying on a marker line stays reachable;
// the marker can be caught elsewhere along its height. Release takes part only in Gate mode, as it
// is only drawn then.
WaveEditor::Handle WaveEditor::handleAt (juce::Point<float> p) const
{
    if (sample == nullptr)
        return Handle::none;

    const auto distance = [&] (Handle h) { return p.getDistanceFrom (handlePosition (h)); };

    Handle found = Handle::none;
    // The comparisons are strict, so a handle exactly 10 pixels away is not caught.
    float best = grabRadius;
    if (gate())
    {
        const float d = distance (Handle::release);
        best = std::min (d, grabRadius);
        if (d < grabRadius)
            found = Handle::release;
    }
    // Strictly closer only: ties stay with release, then decay/sustain, then hold.
    for (const auto h : { Handle::decaySustain, Handle::hold, Handle::attack })
    {
        // With a hold of 0 the attack and hold handles lie on the same spot. Hold is tried first
        // and wins the tie, so it can be pulled out to the right.
        const float d = distance (h);
        if (d < best)
        {
            found = h;
            best = d;
        }
    }
    if (found != Handle::none)
        return found;

    if (inMarkerArea (p))
    {
        // Start is asked first, so it is the one caught where both markers are within reach.
        if (std::abs (xOf (cell[P::start]) - p.x) < markerReach)
            return Handle::start;
        if (std::abs (xOf (cell[P::end]) - p.x) < markerReach)
            return Handle::end;
    }
    return Handle::none;
}

// The narrowest view, as a fraction: 2 ms of sound, but at least 0.0002 of the sample. One second
// gives 0.002; 20 seconds would give 0.0001 and get 0.0002, which is 4 ms. A sample shorter than 2
// ms gives 1 and so cannot be zoomed.
float WaveEditor::minSpan() const noexcept
{
    if (sample != nullptr && sample->sampleRate > 0.0)
    {
        const double seconds = (double) sample->buffer.getNumSamples() / sample->sampleRate;
        if (seconds > 0.0)
            return (float) juce::jlimit (0.0002, 1.0, 0.002 / seconds);
    }
    return 0.002f;
}

// The envelope's level at t milliseconds after the play origin: a linear attack, the hold at 1, a
// cubic fall to the sustain level and, in Gate mode, a cubic release after the assumed note-off.
// Both the curve and the waveform's coloured part are drawn from it, so they match.
float WaveEditor::envelopeGain (double t) const noexcept
{
    const double a = cell[P::attack], h = cell[P::hold], d = cell[P::decay], s = cell[P::sustain],
                 r = cell[P::release];
    const auto fall = [] (double elapsed, double length)
    {
        // A stage of length 0 counts as finished and falls at once, which also avoids a division
        // by zero.
        const double q = length > 0.0 ? elapsed / length : 1.0;
        const double rest = q < 0.0 ? 1.0 : 1.0 - std::min (1.0, q);
        // Fast at first, then levelling out: halfway through, 0.5 cubed leaves 0.125 of the drop.
        // With a sustain of 0.5 the decay stands at 0.5 + 0.5 * 0.125 = 0.5625 there.
        return rest * rest * rest;
    };

    if (t < 0.0)
        return 0.0f;
    if (t < a)
        return (float) (t / std::max (a, 0.001));
    if (t < a + h)
        return 1.0f;
    if (t < a + h + d)
        return (float) (s + (1.0 - s) * fall (t - a - h, d));
    // Without Gate there is no note-off to wait for: the sustain level holds for as long as the
    // region is drawn.
    if (! gate())
        return (float) s;
    const double off = a + h + d + noteOffGap();
    if (t < off)
        return (float) s;
    return (float) (s * fall (t - off, r));
}

// ---------------------------------------------------------------------------------------------
// View

void WaveEditor::setView (double start, double span)
{
    // The span comes first because the limit of the start depends on it. Asked for start 0.9 and
    // span 0.3, the view becomes 0.7 to 1: it is pushed back inside the sample rather than cut
    // short. The least span also keeps xOf() from dividing by zero.
    span = juce::jlimit ((double) minSpan(), 1.0, span);
    start = juce::jlimit (0.0, 1.0 - span, start);
    viewStart = (float) start;
    viewEnd = (float) std::min (1.0, start + span);
}

// Scales the view so that the point under x stays under x; a factor below 1 zooms in. From 0 to 1
// with the pointer at 0.25 and factor 0.5, the new start is 0.25 - 0.25 * 0.5 = 0.125 and the span
// 0.5, so 0.25 is still a quarter of the way across. At the sample's ends setView() may shift it.
void WaveEditor::zoomAbout (float x, double factor)
{
    const double a = fractionAt (x);
    const double span = (double) viewEnd - viewStart;
    const double next = factor * span;
    setView (a - (a - viewStart) / span * next, next);
}

void WaveEditor::fitToMarkers()
{
    const double lo = std::min (cell[P::start], cell[P::end]);
    const double hi = std::max (cell[P::start], cell[P::end]);
    // A little room beside the markers so they can be grabbed: 6 % of the region, at least 0.001.
    // Markers at 0.2 and 0.7 give a view from 0.17 to 0.73; markers at 0 and 1 ask for more than
    // the sample has and get the whole of it.
    const double margin = std::max (0.001, 0.06 * (hi - lo));
    setView (lo - margin, (hi + margin) - (lo - margin));
}

void WaveEditor::showWhole()
{
    viewStart = 0.0f;
    viewEnd = 1.0f;
}

void WaveEditor::untickAutoZoom()
{
    autoZoom = false;
    // Without notification, since the button's click handler would otherwise run and call
    // showWhole(), undoing the zoom that led here.
    autoZoomButton.setToggleState (false, juce::dontSendNotification);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void WaveEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto h = handleAt (e.position);
    // The pointer moves far more often than the handle under it changes; the cursor and the
    // picture are touched only at a change.
    if (h == hoverHandle)
        return;
    hoverHandle = h;
    if (h == Handle::start || h == Handle::end)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (h != Handle::none)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveEditor::mouseExit (const juce::MouseEvent&)
{
    hoverHandle = Handle::none;
    repaint();
}

void WaveEditor::mouseDown (const juce::MouseEvent& e)
{
    // A key still held from an earlier press has to be let go before its number is overwritten, or
    // nobody could release it any more.
    releaseAudition();
    dragHandle = handleAt (e.position);
    // A press beside the handles plays the cell by its lowest key, for as long as the button is
    // down. A negative key means there is none to press.
    if (dragHandle == Handle::none && sample != nullptr && cell.keyLow >= 0)
    {
        auditionNote = juce::jmin (127, cell.keyLow);
        processor.keyboardState.noteOn (auditionChannel, auditionNote, auditionVelocity);
    }
    repaint();
}

// Works each value out from the pointer's absolute position, not from the distance moved, so
// nothing adds up over a long drag and the handle stays with the pointer.
void WaveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle == Handle::none)
        return;

    const double p = fractionAt (e.position.x);
    const float pc = (float) juce::jlimit (0.0, 1.0, p);
    // Milliseconds from the play origin, counted the way the sound runs. Playing forward from 0.2
    // in a sample of 2000 ms, a pointer at 0.5 gives 600.
    const double t = direction() * (p - origin()) * lengthMs();
    const double a = cell[P::attack], h = cell[P::hold], d = cell[P::decay];

    switch (dragHandle)
    {
        // The moved marker stops short of the other and does not push it: with the end at 0.5, the
        // start gets no further than 0.499.
        case Handle::start: set (P::start, std::min (pc, cell[P::end] - markerGap)); break;
        case Handle::end: set (P::end, std::max (pc, cell[P::start] + markerGap)); break;
        case Handle::attack: set (P::attack, (float) std::max (0.0, t)); break;
        // Hold begins where the attack ends, so that time comes off: at 150 ms with an attack of
        // 50, hold becomes 100.
        case Handle::hold: set (P::hold, (float) std::max (0.0, t - a)); break;
        case Handle::decaySustain:
        {
            const float decay = (float) std::max (1.0, t - a - h);
            const float e2 = envH();
            if (e2 > 0.0f) // a strip too low for the envelope has no level to read
                set ({ { P::decay, decay }, { P::sustain, juce::jlimit (0.0f, 1.0f, (envTop + e2 - e.position.y) / e2) } });
            else
                set (P::decay, decay);
            break;
        }
        // The release starts after the drawn sustain stretch, so the gap is subtracted as well.
        case Handle::release: set (P::release, (float) std::max (1.0, t - (a + h + d + noteOffGap()))); break;
        case Handle::none: break;
    }
    repaint();
}

void WaveEditor::mouseUp (const juce::MouseEvent&)
{
    releaseAudition();
    // Remembered before the drag ends, because the next line clears the handle. The fit to the
    // markers that refresh() held back during the drag follows now.
    const bool marker = dragHandle == Handle::start || dragHandle == Handle::end;
    dragHandle = Handle::none;
    if (marker && autoZoom)
        fitToMarkers();
    repaint();
}

void WaveEditor::releaseAudition()
{
    // The key pressed, not the cell's key of now: a refresh in between may have changed it.
    if (auditionNote >= 0)
        processor.keyboardState.noteOff (auditionChannel, auditionNote, 0.0f);
    // The value -1 means no key is held, which makes a second call harmless: mouse-down, mouse-up
    // and the destructor all call this without asking first.
    auditionNote = -1;
}

// Puts the handle under the pointer back to its parameter's default. The decay/sustain handle
// stands for two parameters and resets both; a double-click beside the handles changes nothing.
void WaveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto defaultOf = [] (P p) { return trova::spec (p).def; };
    switch (handleAt (e.position))
    {
        case Handle::start: set (P::start, defaultOf (P::start)); break;
        case Handle::end: set (P::end, defaultOf (P::end)); break;
        case Handle::attack: set (P::attack, defaultOf (P::attack)); break;
        case Handle::hold: set (P::hold, defaultOf (P::hold)); break;
        case Handle::decaySustain:
            set ({ { P::decay, defaultOf (P::decay) }, { P::sustain, defaultOf (P::sustain) } });
            break;
        case Handle::release: set (P::release, defaultOf (P::release)); break;
        case Handle::none: return;
    }
    repaint();
}

void WaveEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (sample == nullptr)
        return;

    const double span = (double) viewEnd - viewStart;
    if (e.mods.isShiftDown() || e.mods.isCommandDown())
    {
        // The stronger axis counts, since some systems turn the wheel sideways while Shift is
        // held.
        const double delta = std::abs (wheel.deltaX) >= std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        // Exponential, so equal turns zoom by equal ratios and turning back restores the span: a
        // delta of 0.4 halves it, -0.4 doubles it.
        zoomAbout (e.position.x, std::exp2 (-2.5 * delta));
    }
    else
    {
        const double delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
        // Moves by a share of the visible span, so scrolling feels the same at every zoom: a delta
        // of 0.2 goes a tenth of the view towards the start.
        setView (viewStart - 0.5 * delta * span, span);
    }

    // A view set by hand would be lost at the next refresh() if Auto-Zoom stayed on.
    if (autoZoom)
        untickAutoZoom();
    repaint();
}

void WaveEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // The negated comparison stops zero, negative values and NaN before the division below.
    if (sample == nullptr || ! (scaleFactor > 0.0f))
        return;
    // Spreading the fingers gives a scale above 1 and should show less of the sample, hence the
    // reciprocal: 1.25 makes the span 0.8 of what it was.
    zoomAbout (e.position.x, 1.0 / scaleFactor);
    untickAutoZoom();
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Play position

void WaveEditor::timerCallback()
{
    const auto readOuts = processor.readOuts();
    // The index is clamped so that the array access stays in range even while no valid cell is
    // selected. Relaxed order is enough, as the number is used by itself and no other data hangs
    // on it.
    const float now = readOuts.playheads[(size_t) juce::jlimit (0, trova::kNumCells - 1, cellIndex)].load (std::memory_order_relaxed);
    if (now == playhead)
        return;
    // The old place is repainted to remove the line and the new one to draw it. A negative
    // position means there is no line, so starting and stopping need no case of their own.
    repaintPlayhead (playhead);
    playhead = now;
    repaintPlayhead (playhead);
}

void WaveEditor::repaintPlayhead (float position)
{
    // Only the line's own columns: the view repaints 30 times a second while the cell plays.
    if (position < 0.0f)
        return;
    const float x = xOf (position);
    if (x < -2.0f || x > (float) getWidth() + 2.0f)
        return;
    repaint (juce::Rectangle<float> (x - 2.0f, waveTop - 2.0f, 4.0f, waveH() + 4.0f).getSmallestIntegerContainer());
}

// ---------------------------------------------------------------------------------------------
// Layout

void WaveEditor::resized()
{
    const int w = std::max (0, getWidth() - 16);
    // Six fields with five gaps of 6 share the width, up to 104 each. A strip 616 wide leaves 600
    // and gives (600 - 30) / 6 = 95.
    const int f = std::max (0, std::min (104, (w - 30) / 6));
    for (int i = 0; i < 5; ++i)
        fields[(size_t) i]->setBounds (8 + i * (f + 6), fieldY, f, fieldH);
    // Set from the right edge: once the fields have reached their full width, the spare room opens
    // up before this one.
    fields[5]->setBounds (w + 8 - f, fieldY, f, fieldH);

    const int r = w + 8;
    const int y = getHeight() - 18;
    wholeButton.setBounds (r - 46, y, 46, 17);
    // gridLabels() repeats this left edge, 126 before the right end, to keep the time labels clear
    // of the button. Move both together.
    autoZoomButton.setBounds (r - 126, y, 76, 17);
}

// ---------------------------------------------------------------------------------------------
// Drops

bool WaveEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable path is enough to accept the drag; dropFiles() sorts out the rest.
    for (const auto& path : files)
    {
        // Dragged text may be anything, and juce::File expects an absolute path.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File f (path);
        if (f.getFileExtension().equalsIgnoreCase (".trovazelle"))
            return true; // existence is only checked at the drop
        if (f.isDirectory() || (f.existsAsFile() && trova::hasAudioExtension (f)))
            return true;
    }
    return false;
}

void WaveEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void WaveEditor::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void WaveEditor::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    repaint();
    dropFiles (files);
}

bool WaveEditor::isInterestedInTextDrag (const juce::String& text)
{
    return trova::isUsefulDropText (text);
}

void WaveEditor::textDragEnter (const juce::String&, int, int)
{
    dragOver = true;
    repaint();
}

void WaveEditor::textDragExit (const juce::String&)
{
    dragOver = false;
    repaint();
}

void WaveEditor::textDropped (const juce::String& text, int, int)
{
    dragOver = false;
    repaint();
    // The text is first turned into paths, so from here on it is treated as a file drop.
    dropFiles (processor.pathsFromDawText (text));
}

bool WaveEditor::isInterestedInDragSource (const SourceDetails& details)
{
    // The drag is recognised by this exact text, which its source has to use as the description.
    // The files are not in the drag itself: itemDropped() asks browserSelection for them.
    return details.description.toString() == "trovalin-browser";
}

void WaveEditor::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void WaveEditor::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void WaveEditor::itemDropped (const SourceDetails&)
{
    dragOver = false;
    repaint();
    if (browserSelection)
        dropFiles (browserSelection());
}

void WaveEditor::dropFiles (const juce::StringArray& paths)
{
    if (! trova::validCell (cellIndex))
        return;

    // Samples go before a preset: a preset in the drop is loaded only when there are no sample
    // files beside it.
    const auto drop = trova::interpretDrop (paths);
    if (drop.files.isEmpty())
    {
        if (drop.preset != juce::File())
        {
            juce::String ignored; // a preset that cannot be read leaves the cell as it was
            processor.loadCellPreset (cellIndex, drop.preset, ignored);
        }
    }
    else if (drop.files.size() == 1)
        processor.loadSample (cellIndex, drop.files.getFirst());
    else
        processor.loadSamples (cellIndex, drop.files);
}

// ---------------------------------------------------------------------------------------------
// Texts

bool WaveEditor::firstLayerMissing() const
{
    return ! cell.layers.empty() && cell.layers.front().missing && cell.layers.front().sample == nullptr;
}

// Later cases replace earlier ones: a missing file overrides the plain name, and a running preview
// overrides both, because that is the sound on view.
juce::String WaveEditor::titleText() const
{
    juce::String title;
    if (cell.source == trova::Source::synth)
        title = trova::tr ("Synth: %1", cell.displayName());
    else if (sample != nullptr)
        title = fileNameOf (sample->path);
    else
        title = trova::tr ("Kein Sample");

    if (firstLayerMissing())
        title = trova::tr ("%1 – fehlt", cell.layers.front().ref.file);

    if (showingPreview && sample != nullptr)
        title = trova::tr ("Vorhören: %1", fileNameOf (sample->path));
    return title;
}

juce::String WaveEditor::infoText() const
{
    if (sample == nullptr)
        return {};

    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const double rate = sample->sampleRate;
    // A sample without a usable rate shows 0 seconds here, while lengthMs() assumes 1000 ms to
    // keep the time axis working.
    const double seconds = rate > 0.0 ? (double) sample->buffer.getNumSamples() / rate : 0.0;
    auto text = trova::decimalComma (seconds, 2) + " s" + dot + trova::decimalComma (rate / 1000.0, 1) + " kHz" + dot;
    if (cell.source == trova::Source::synth)
        return text + trova::tr ("Synth");
    // The channel words stand as they are in every language.
    text += sample->buffer.getNumChannels() >= 2 ? "Stereo" : "Mono";
    // At least 1, since a file can be previewed in a cell that has no layers yet.
    return text + dot + trova::tr ("Layer 1/%1", juce::String ((int) std::max<size_t> (1, cell.layers.size())));
}

juce::String WaveEditor::emptyText() const
{
    if (sample != nullptr)
        return {};
    return firstLayerMissing() ? trova::tr ("Sample nicht gefunden – oben „Suchen …“ oder Datei hierher ziehen")
                               : trova::tr ("WAV, AIFF, FLAC, OGG oder MP3 hierher ziehen");
}

double WaveEditor::gridStep() const noexcept
{
    // The time that 70 pixels cover, which is the least distance wanted between lines. A view of
    // 2000 ms over 700 pixels gives 200, and the first step not below it is 200. A strip narrower
    // than 70 pixels counts as one interval.
    const double target = ((double) viewEnd - viewStart) * lengthMs() / std::max (1.0, (double) waveW() / 70.0);
    for (const double s : gridSteps)
        if (s >= target)
            return s;
    return coarsestStep;
}

std::vector<double> WaveEditor::gridTimes() const
{
    std::vector<double> times;
    const double l = lengthMs(), step = gridStep();
    // The number of the first line inside the view: a start at 250 ms with a step of 100 gives
    // 2.5, so the first line is 3, at 300 ms. The tiny subtraction keeps a line lying exactly on
    // the start from being lost to rounding.
    const double first = std::ceil ((double) viewStart * l / step - 1e-9);
    const double last = (double) viewEnd * l + 0.5;
    for (int i = 0; i < maxGridLines; ++i)
    {
        // Multiplied from the line number rather than added up, so rounding errors do not grow
        // from line to line.
        const double t = (first + i) * step;
        if (t > last)
            break;
        times.push_back (t);
    }
    return times;
}

std::vector<WaveEditor::GridLabel> WaveEditor::gridLabels() const
{
    std::vector<GridLabel> labels;
    const double l = lengthMs(), step = gridStep();
    const float stop = (float) (std::max (0, getWidth() - 16) + 8 - 126) - 50.0f; // the Auto-Zoom button's left - 50
    for (const double t : gridTimes())
    {
        const float x = xOf (t / l);
        // The times ascend, so nothing after this one would fit either.
        if (x > stop)
            break;
        juce::String text;
        if (t < 1000.0)
            text = juce::String ((juce::int64) std::llround (t)) + " ms";
        else
            text = trova::decimalComma (t / 1000.0, step < 1000.0 ? 1 : 0) + " s";
        labels.push_back ({ x, text });
    }
    return labels;
}

std::optional<WaveEditor::Bubble> WaveEditor::valueBubble() const
{
    // The handle being dragged comes before the one under the pointer, which may differ once the
    // pointer has run ahead of a limit.
    const auto h = dragHandle != Handle::none ? dragHandle : hoverHandle;
    if (h == Handle::none || (h == Handle::release && ! gate()))
        return std::nullopt;

    const auto shown = [this] (P p) { return trova::spec (p).format (cell[p]); };
    juce::String text;
    switch (h)
    {
        // Markers are stored as fractions but read as time from the sample's beginning: 0.25 of
        // 2000 ms shows as 500.0 ms.
        case Handle::start: text = trova::tr ("Start") + " " + juce::String (cell[P::start] * lengthMs(), 1) + " ms"; break;
        case Handle::end: text = trova::tr ("Ende") + " " + juce::String (cell[P::end] * lengthMs(), 1) + " ms"; break;
        case Handle::attack: text = trova::tr ("Attack") + " " + shown (P::attack); break;
        case Handle::hold: text = trova::tr ("Hold") + " " + shown (P::hold); break;
        case Handle::decaySustain:
            text = trova::tr ("Decay") + " " + shown (P::decay) + juce::String::fromUTF8 (" \xc2\xb7 ") + trova::tr ("Sustain")
                 + " " + shown (P::sustain);
            break;
        case Handle::release: text = trova::tr ("Release") + " " + shown (P::release); break;
        case Handle::none: break;
    }

    const float w = waveW(), hw = waveH();
    const float bw = ostrel::font (11.5f, juce::Font::bold, text).getStringWidthFloat (text) + 14.0f;
    const auto at = handlePosition (h);
    float x = at.x - bw / 2.0f;
    x = x < left ? left : std::min (x, left + w - bw);
    // The bubble is 20 high and floats 8 above the handle. For a handle at full level that would
    // be y 32, outside the waveform, so it is moved down to 54.
    float y = at.y - 28.0f;
    y = y < waveTop ? waveTop : std::min (y, waveTop + hw - 20.0f);
    return Bubble { { x, y, bw, 20.0f }, text };
}

// ---------------------------------------------------------------------------------------------
// Painting

void WaveEditor::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float ww = waveW(), hw = waveH();

    g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    const bool orange = dragOver || showingPreview;
    g.setColour (orange ? ostrel::sunOrange : ostrel::cardLine2);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 10.0f, orange ? 2.0f : 1.0f);

    // Title left, information right; the information keeps its room so the two never overlap.
    const auto titleRow = juce::Rectangle<float> (12.0f, 3.0f, std::max (0.0f, w - 24.0f), 21.0f);
    const auto info = infoText();
    float infoWidth = 0.0f;
    if (info.isNotEmpty())
    {
        const auto font = ostrel::font (12.0f, juce::Font::plain, info);
        // The information takes at most 60 % of the row, so that a narrow strip still has room for
        // a title.
        infoWidth = std::min (titleRow.getWidth() * 0.6f, font.getStringWidthFloat (info) + 2.0f);
        g.setFont (font);
        g.setColour (ostrel::cardHi);
        g.drawText (info, titleRow, juce::Justification::centredRight, true);
    }
    const auto title = titleText();
    g.setFont (ostrel::font (13.0f, juce::Font::bold, title));
    g.setColour (showingPreview && sample != nullptr ? ostrel::sunOrange : juce::Colours::white);
    g.drawText (title, titleRow.withTrimmedRight (infoWidth > 0.0f ? infoWidth + 12.0f : 0.0f),
                juce::Justification::centredLeft, true);

    const auto panelArea = juce::Rectangle<float> (6.0f, 52.0f, ww + 4.0f, hw + 4.0f);
    g.setColour (panel);
    g.fillRoundedRectangle (panelArea, 6.0f);

    const auto waveArea = juce::Rectangle<float> (left, waveTop, ww, hw);
    if (sample == nullptr)
    {
        paintHint (g, waveArea.reduced (8.0f, 0.0f));
        return;
    }

    {
        // The clip keeps lines, handles and bubble inside the panel when the view is zoomed in. It
        // ends with this block, because the time labels are drawn below the panel.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panelArea.getSmallestIntegerContainer());

        const double l = lengthMs();
        g.setColour (ostrel::cardLine.withAlpha ((juce::uint8) 0x99));
        for (const double t : gridTimes())
            g.fillRect (juce::Rectangle<float> (xOf (t / l), waveTop, 1.0f, hw));

        g.setColour (ostrel::cardLine);
        g.fillRect (juce::Rectangle<float> (left, waveTop + 0.5f * hw, ww, 1.0f));

        paintWaveform (g);

        // The parts outside the played region, darkened.
        const float xs = xOf (cell[P::start]), xe = xOf (cell[P::end]);
        // Sorted by position, as the end marker may stand left of the start.
        const float lo = std::min (xs, xe), hi = std::max (xs, xe);
        g.setColour (panel.withAlpha ((juce::uint8) 0xb0));
        // The edges are the panel's: 6 on the left and 6 + ww + 4 on the right. A marker outside
        // the view leaves nothing to darken on its side.
        if (lo > 6.0f)
            g.fillRect (juce::Rectangle<float> (6.0f, 52.0f, lo - 6.0f, hw + 4.0f));
        if (10.0f + ww > hi)
            g.fillRect (juce::Rectangle<float> (hi, 52.0f, 10.0f + ww - hi, hw + 4.0f));

        // After the darkening, so that the curve and handles keep their full colour outside the
        // played region too.
        paintEnvelope (g);
        paintHandles (g);

        if (const auto bubble = valueBubble())
        {
            g.setColour (ostrel::navyDeep.withAlpha ((juce::uint8) 0xeb));
            g.fillRoundedRectangle (bubble->area, 5.0f);
            g.setColour (ostrel::sunYellow);
            g.setFont (ostrel::font (11.5f, juce::Font::bold, bubble->text));
            g.drawText (bubble->text, bubble->area, juce::Justification::centred, false);
        }

        if (playhead >= 0.0f)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
            g.fillRect (juce::Rectangle<float> (xOf (playhead) - 0.5f, waveTop, 1.5f, hw));
        }

        const float span = viewEnd - viewStart;
        // The bar showing which part is in view appears only when zoomed in. A view from 0.25 to
        // 0.75 over 400 pixels puts it at x 108, 200 wide; it never gets narrower than 3, so it
        // stays visible at the deepest zoom.
        if (span < 0.999f)
        {
            const float y = waveTop + hw - 3.0f;
            g.setColour (ostrel::cardLine);
            g.fillRect (juce::Rectangle<float> (left, y, ww, 3.0f));
            g.setColour (ostrel::sunOrange);
            g.fillRect (juce::Rectangle<float> (left + viewStart * ww, y, std::max (3.0f, span * ww), 3.0f));
        }
    }

    g.setFont (ostrel::font (10.0f));
    g.setColour (ostrel::cardText);
    for (const auto& label : gridLabels())
        g.drawText (label.text, juce::Rectangle<float> (label.x + 3.0f, waveTop + hw + 3.0f, 60.0f, 15.0f),
                    juce::Justification::centredLeft, false);
}

void WaveEditor::paintHint (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto text = emptyText();
    const auto font = ostrel::font (16.0f, juce::Font::bold, text);
    g.setFont (font);
    g.setColour (ostrel::cardText);

    // The hint is all the strip says, so where one line does not hold it, it takes two, broken
    // after its dash (its two halves) rather than anywhere.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x93 ");
    if (font.getStringWidthFloat (text) <= area.getWidth() || ! text.contains (dash))
    {
        // A scale of 1 forbids squeezing the letters; a text without the dash may wrap onto a
        // second line instead.
        g.drawFittedText (text, area.getSmallestIntegerContainer(), juce::Justification::centred, 2, 1.0f);
        return;
    }
    const auto lineH = font.getHeight() * 1.15f;
    const auto lines = area.withSizeKeepingCentre (area.getWidth(), 2.0f * lineH);
    // The dash stays at the end of the first line, without its trailing blank, which would push
    // the centred text off the middle.
    g.drawText (text.upToFirstOccurrenceOf (dash, false, false) + dash.trimEnd(), lines.withHeight (lineH),
                juce::Justification::centred, true);
    g.drawText (text.fromFirstOccurrenceOf (dash, false, false), lines.withTrimmedTop (lineH),
                juce::Justification::centred, true);
}

// Each column is drawn twice: its full height in a pale colour, then, inside the played region, in
// blue at the height the envelope leaves of it. The column buffer is a member, so repeated paints
// at the same width can reuse its memory.
void WaveEditor::paintWaveform (juce::Graphics& g)
{
    const int width = (int) waveW();
    const float hw = waveH();
    // Two pixels stay free above and below: with a waveform 100 high the middle is at 104 and a
    // full-scale value reaches 48 from it.
    const float mid = waveTop + 0.5f * hw, amp = 0.5f * hw - 2.0f;
    trova::wave::readColumns (sample, viewStart, viewEnd, width, columns);

    const double l = lengthMs();
    const double lo = std::min (cell[P::start], cell[P::end]) * l, hi = std::max (cell[P::start], cell[P::end]) * l;
    const double o = origin() * l, d = direction();

    // One rectangle at a time: a single rectangle is filled straight into the clip, while a list
    // of them would first be sorted into an edge table, which costs more than all the fills.
    const auto plain = ostrel::cardLine2.withAlpha ((juce::uint8) 0x8c);
    for (int c = 0; c < width; ++c)
    {
        const auto r = columns[(size_t) c];
        const float x = (float) c + left;
        g.setColour (plain);
        // At least one pixel high, so that silence shows as a line instead of a gap.
        g.fillRect (juce::Rectangle<float> (x, mid - r.max * amp, 1.0f, std::max (1.0f, amp * (r.max - r.min))));

        const double f0 = trova::wave::columnStart (viewStart, viewEnd, c, width);
        const double f1 = trova::wave::columnStart (viewStart, viewEnd, c + 1, width);
        // The middle of the column decides whether it is played and how loud, so a column cut by a
        // marker is coloured or not as a whole.
        const double tc = (f0 + f1) / 2.0 * l;
        if (tc >= lo && tc <= hi)
        {
            // Measured from the play origin in the direction of play, so a reversed cell has its
            // attack at the right.
            const float gain = envelopeGain (d * (tc - o));
            g.setColour (ostrel::sky);
            g.fillRect (juce::Rectangle<float> (x, mid - r.max * gain * amp, 1.0f, std::max (1.0f, (r.max - r.min) * gain * amp)));
        }
    }
}

void WaveEditor::paintEnvelope (juce::Graphics& g)
{
    const double l = lengthMs(), d = direction(), o = origin();
    const double a = cell[P::attack], h = cell[P::hold], dc = cell[P::decay], r = cell[P::release];
    const float e = envH(), bottom = envTop + e;
    const double region = std::abs (playEnd() - o) * l;
    // In Gate mode the curve runs to the end of the release even past the region: 400 ms of region
    // with 300 ms up to the sustain, a gap of 48 and a release of 200 make 548. Otherwise it stops
    // where the region does.
    const double total = gate() ? std::max (region, a + h + dc + noteOffGap() + r) : region;

    juce::Path curve;
    curve.startNewSubPath (xOf (o), bottom);
    for (int i = 0; i <= 400; ++i)
    {
        const double t = total * i / 400.0;
        curve.lineTo (xOf (o + d * t / l), bottom - envelopeGain (t) * e);
    }
    // The filled shape is a copy, closed along the bottom. Stroking the open original keeps the
    // yellow line off the base.
    auto area = curve;
    area.lineTo (xOf (o + d * total / l), bottom);
    area.closeSubPath();
    g.setColour (ostrel::sunOrange.withAlpha ((juce::uint8) 0x21));
    g.fillPath (area);
    g.setColour (ostrel::sunYellow);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (gate())
    {
        const float hw = waveH();
        const float x = xOf (o + d * (a + h + dc + noteOffGap()) / l);
        g.setColour (ostrel::sunYellow.withAlpha ((juce::uint8) 0x80));
        // Dashes of 3 pixels with gaps of 3 mark the assumed note-off, where the release begins.
        for (float y = waveTop; y < waveTop + hw; y += 6.0f)
            g.fillRect (juce::Rectangle<float> (x, y, 1.0f, 3.0f));
        const auto text = trova::tr ("Note aus");
        const auto font = ostrel::font (10.0f, juce::Font::bold, text);
        g.setFont (font);
        // At least 60 wide, and as wide as the word: some languages need more.
        const float labelW = std::max (60.0f, font.getStringWidthFloat (text) + 2.0f);
        g.drawText (text, juce::Rectangle<float> (x + 4.0f, waveTop + hw - 16.0f, labelW, 12.0f),
                    juce::Justification::centredLeft, true);
    }
}

void WaveEditor::paintHandles (juce::Graphics& g)
{
    const float hw = waveH();
    const auto lit = [this] (Handle h) { return h == hoverHandle || h == dragHandle; };

    for (const auto h : { Handle::start, Handle::end })
    {
        const float x = handlePosition (h).x;
        g.setColour (lit (h) ? juce::Colours::white : ostrel::softBlue);
        g.fillRect (juce::Rectangle<float> (x - 0.75f, waveTop, 1.5f, hw));
        // The flags point into the region when the start lies left of the end, which also tells
        // two close markers apart.
        const float flag = h == Handle::start ? 12.0f : -12.0f;
        juce::Path triangle;
        triangle.addTriangle (x, waveTop, x + flag, waveTop, x, waveTop + 14.0f);
        g.fillPath (triangle);
    }

    // Drawn in this order, a later handle covers an earlier one, and handleAt() settles ties the
    // same way: what lies on top is what gets grabbed.
    std::vector<Handle> envelope { Handle::attack, Handle::hold, Handle::decaySustain };
    if (gate())
        envelope.push_back (Handle::release);
    for (const auto h : envelope)
    {
        const auto at = handlePosition (h);
        const float size = lit (h) ? 13.0f : 10.0f;
        const auto circle = juce::Rectangle<float> (size, size).withCentre (at);
        g.setColour (ostrel::navyDeep);
        g.fillEllipse (circle);
        g.setColour (lit (h) ? juce::Colours::white : ostrel::sunYellow);
        g.drawEllipse (circle, 2.0f);
    }
}

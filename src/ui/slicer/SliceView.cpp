#include "ui/slicer/SliceView.h"

#include "i18n/I18n.h"
#include "ui/Retranslate.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace ids = trova::retranslateIds;

// Geometry (local pixels): the wave area starts at (6, 18) and leaves 6 pixels at the sides and
// 4 at the bottom; the numbers stand above it.
constexpr float left = 6.0f;
constexpr float top = 18.0f;
constexpr float markerReach = 6.0f;
constexpr float numberBoxW = 24.0f, numberBoxH = 12.0f, numberY = 2.0f;

const juce::Colour background { 0xff04102au };

const char* const autoZoomTip = "Pfeiltasten springen von Slice zu Slice; mit Auto-Zoom füllt die gewählte Slice das Bild";
// X11 delivers no pinch, and Ctrl zooms as Shift does.
const char* const wholeTip = "Ganzen Loop zeigen. Zoomen: Shift oder Ctrl + Mausrad, verschieben: Mausrad";
const char* const hint = "Einen Loop in die gewählte Zelle laden, dann hier slicen";



// Ctrl, Alt or the right button on a marker removes it (Cmd is Ctrl here).
bool removes (const juce::ModifierKeys& m)
{
    return m.isCtrlDown() || m.isCommandDown() || m.isAltDown() || m.isRightButtonDown();
}

// Ctrl or the right button elsewhere adds one.
bool adds (const juce::ModifierKeys& m)
{
    return m.isCtrlDown() || m.isCommandDown() || m.isRightButtonDown();
}
} // namespace

SliceView::SliceView()
{
    setWantsKeyboardFocus (true);

    autoZoomButton.setClickingTogglesState (true);
    autoZoomButton.onClick = [this] { setAutoZoom (autoZoomButton.getToggleState()); };

    wholeButton.onClick = [this]
    {
        autoZoom = false;
        autoZoomButton.setToggleState (false, juce::dontSendNotification);
        setView (0.0, 1.0);
    };

    // The arrow keys stay with the view.
    for (auto* b : { &autoZoomButton, &wholeButton })
    {
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
    }
    applyLanguage();
}

void SliceView::applyLanguage()
{
    trova::setTranslatedText (autoZoomButton, "Auto-Zoom");
    trova::setTranslatedTip (autoZoomButton, autoZoomButton, autoZoomTip);
    trova::setTranslatedText (wholeButton, "Ganz");
    trova::setTranslatedTip (wholeButton, wholeButton, wholeTip);
    // Two pieces around the command key's name; the language walk leaves the whole alone, so the
    // owner calls this again after a change of language.
    setTooltip (trova::tr ("Klick: Slice anhören · Marker ziehen: verschieben\nRechtsklick oder ") + ostrel::cmdKey
                + trova::tr ("-Klick: Marker setzen · Rechtsklick auf Marker: entfernen"));
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Geometry and view

double SliceView::minSpan() const noexcept
{
    if (sample != nullptr && sample->sampleRate > 0.0)
    {
        const double seconds = sample->buffer.getNumSamples() / sample->sampleRate;
        if (seconds > 0.0)
            return std::max (0.002 / seconds, 0.0005);
    }
    return 0.002;
}

void SliceView::setView (double start, double width)
{
    const double m = minSpan();
    width = ! (width >= m) ? m : std::min (width, 1.0); // a NaN width takes the minimum
    start = ! (start >= 0.0) ? 0.0 : std::min (start, 1.0 - width);
    viewStart = (float) start;
    viewEnd = (float) (start + width);
    repaint();
}

float SliceView::xOf (double fraction) const noexcept
{
    const double span = (double) viewEnd - (double) viewStart;
    return (float) (left + (fraction - viewStart) / span * waveW());
}

double SliceView::fractionAt (float x) const noexcept
{
    const float w = waveW();
    if (w <= 0.0f)
        return viewStart;
    return juce::jlimit (0.0, 1.0, viewStart + ((double) x - left) / w * ((double) viewEnd - viewStart));
}

int SliceView::markerAt (float x) const noexcept
{
    // Only the markers within reach are looked at: those between the fractions 6 pixels either side.
    const float w = waveW();
    if (cuts.empty() || w <= 0.0f)
        return -1;
    const double span = (double) viewEnd - viewStart;
    const double reach = markerReach / w * span;
    const double at = viewStart + ((double) x - left) / w * span;
    const auto from = std::lower_bound (cuts.begin(), cuts.end(), (float) (at - reach) - 1.0e-6f);

    int best = -1;
    float bestDistance = markerReach;
    for (auto it = from; it != cuts.end() && *it <= at + reach + 1.0e-6; ++it)
    {
        const float d = std::abs (xOf (*it) - x);
        if (d < bestDistance) // strictly nearer: of equally near markers the first stays
        {
            bestDistance = d;
            best = (int) (it - cuts.begin());
        }
    }
    return best;
}

float SliceView::sliceStart (int i) const noexcept
{
    return i <= 0 || cuts.empty() ? 0.0f : cuts[(size_t) std::min (i, (int) cuts.size()) - 1];
}

float SliceView::sliceEnd (int i) const noexcept
{
    return i >= (int) cuts.size() ? 1.0f : cuts[(size_t) std::max (i, 0)];
}

void SliceView::zoomAround (float anchor, float factor)
{
    const double span = (double) viewEnd - viewStart;
    const double next = (double) factor * span;
    setView (anchor - (anchor - viewStart) / span * next, next);
}

void SliceView::zoomToSelection()
{
    const double a = sliceStart (selected), b = sliceEnd (selected);
    setView (a - 0.12 * (b - a), (b - a) * 1.24);
}

void SliceView::setAutoZoom (bool on)
{
    autoZoom = on;
    autoZoomButton.setToggleState (on, juce::dontSendNotification);
    if (! on)
        setView (0.0, 1.0);
    else if (selected >= 0 && sample != nullptr)
        zoomToSelection();
}

void SliceView::selectSlice (int index)
{
    if (sample == nullptr)
        return;

    selected = juce::jlimit (0, (int) cuts.size(), index);
    const float a = sliceStart (selected), b = sliceEnd (selected);
    if (autoZoom)
    {
        zoomToSelection();
    }
    else if (a < viewStart || b > viewEnd)
    {
        const double width = (double) viewEnd - viewStart;
        setView (a - 0.1 * width, width);
    }

    playingSlice = selected;
    repaint();
    if (onAudition)
        onAudition (selected, a, b);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void SliceView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (markerAt (e.position.x) >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                                                 : juce::MouseCursor::PointingHandCursor);
}

void SliceView::addCut (float at)
{
    if (! (at > edgeGap && at < 1.0f - edgeGap))
        return;
    cuts.insert (std::upper_bound (cuts.begin(), cuts.end(), at), at);
    repaint();
    if (onSlicesEdited)
        onSlicesEdited (cuts);
}

void SliceView::mouseDown (const juce::MouseEvent& e)
{
    if (sample == nullptr)
        return;

    const int marker = markerAt (e.position.x);
    if (marker >= 0)
    {
        if (removes (e.mods))
        {
            cuts.erase (cuts.begin() + marker);
            if (selected > (int) cuts.size())
                selected = (int) cuts.size();
            repaint();
            if (onSlicesEdited)
                onSlicesEdited (cuts);
        }
        else
        {
            dragIndex = marker;
            repaint();
        }
        return;
    }

    const float at = (float) fractionAt (e.position.x);
    if (adds (e.mods))
    {
        addCut (at);
        return;
    }

    grabKeyboardFocus();
    selectSlice ((int) (std::upper_bound (cuts.begin(), cuts.end(), at) - cuts.begin()));
}

void SliceView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0 || dragIndex >= (int) cuts.size())
        return;

    const size_t i = (size_t) dragIndex;
    const float now = cuts[i];
    float lo = i == 0 ? edgeGap : cuts[i - 1] + edgeGap;
    float hi = i + 1 == cuts.size() ? 1.0f - edgeGap : cuts[i + 1] - edgeGap;
    // Neighbours closer than the gap (a long loop's onsets can be) leave the marker where it is
    // rather than throw it past one of them.
    lo = std::min (lo, now);
    hi = std::max (hi, now);

    const float f = (float) fractionAt (e.position.x);
    cuts[i] = f < lo ? lo : std::min (f, hi);
    repaint();
}

void SliceView::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex >= 0 && onSlicesEdited)
        onSlicesEdited (cuts);
    dragIndex = -1;
    repaint();
}

void SliceView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (sample == nullptr)
        return;

    if (e.mods.isShiftDown() || e.mods.isCommandDown() || e.mods.isCtrlDown())
    {
        const float d = std::abs (wheel.deltaX) >= std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        zoomAround ((float) fractionAt (e.position.x), std::exp2 (-2.5f * d));
    }
    else
    {
        const float d = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
        const double span = (double) viewEnd - viewStart;
        setView (viewStart - 0.5 * d * span, span);
    }
}

void SliceView::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    if (sample == nullptr || ! (scaleFactor > 0.0f))
        return;
    zoomAround ((float) fractionAt (e.position.x), 1.0f / scaleFactor);
}

bool SliceView::keyPressed (const juce::KeyPress& key)
{
    if (sample == nullptr)
        return false;

    const int k = (int) cuts.size();
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isAnyModifierKeyDown();
    const int code = key.getKeyCode();

    if ((code == juce::KeyPress::rightKey || code == juce::KeyPress::tabKey) && plain)
    {
        selectSlice (selected < 0 ? 0 : (selected + 1) % (k + 1));
        return true;
    }
    if ((code == juce::KeyPress::leftKey && plain)
        || (code == juce::KeyPress::tabKey && mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()))
    {
        selectSlice (selected <= 0 ? k : selected - 1);
        return true;
    }
    if (code == juce::KeyPress::spaceKey && plain)
    {
        selectSlice (std::max (selected, 0));
        return true;
    }

    // The characters leave Ctrl and Alt combinations (undo, the window's zoom) to others.
    if (mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto c = key.getTextCharacter();
    const float middle = 0.5f * (viewStart + viewEnd);
    if (c == 'z' || c == 'Z')
    {
        setAutoZoom (! autoZoom);
        return true;
    }
    if (c == '+' || c == '=')
    {
        zoomAround (middle, 0.5f);
        return true;
    }
    if (c == '-')
    {
        zoomAround (middle, 2.0f);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Painting

void SliceView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    const float ww = waveW(), hw = waveH();
    if (sample == nullptr)
    {
        const auto text = trova::tr (hint);
        g.setColour (ostrel::cardText);
        g.setFont (ostrel::font (14.0f, juce::Font::bold, text));
        g.drawText (text, juce::Rectangle<float> (left, top, ww, hw), juce::Justification::centred, true);
        return;
    }

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::Rectangle<int> (4, 0, std::max (0, getWidth() - 8), getHeight()));

    paintSlices (g, top, hw);
    paintWaveform (g);

    if (selected >= 0)
    {
        const float xa = xOf (sliceStart (selected)), xb = xOf (sliceEnd (selected));
        // A slice far outside the view would ask for an outline thousands of pixels wide.
        const float x0 = std::max (xa + 0.5f, -2.0f), x1 = std::min (xa + 0.5f + std::max (xb - xa - 1.0f, 0.0f), w + 2.0f);
        if (x1 >= x0)
        {
            g.setColour (juce::Colour (0xd9ffffffu));
            g.drawRect (juce::Rectangle<float> (x0, top + 0.5f, x1 - x0, std::max (hw - 1.0f, 0.0f)), 1.5f);
        }
    }

    paintMarkers (g);

    const float span = viewEnd - viewStart;
    if (span < 0.999f)
    {
        const float y = hw + 14.0f;
        g.setColour (ostrel::cardLine);
        g.fillRect (juce::Rectangle<float> (left, y, ww, 3.0f));
        g.setColour (ostrel::sunOrange);
        g.fillRect (juce::Rectangle<float> (left + viewStart * ww, y, std::max (span * ww, 3.0f), 3.0f));
    }
}

// The renderer fills a rectangle row by row, so a tall rectangle one or two pixels wide costs
// nearly what a wide one does. The three layers below therefore keep their rectangles few and
// wide where slices, markers or columns crowd together.

void SliceView::paintSlices (juce::Graphics& g, float y, float h) const
{
    // Only the slices in view, each over the whole pixel columns it covers. Slices narrower than
    // a few pixels cannot show their alternating shades: a run of them is one rectangle in the
    // shade between the two.
    const float ww = waveW();
    if (ww <= 0.0f || h <= 0.0f)
        return;

    const int first = (int) (std::upper_bound (cuts.begin(), cuts.end(), viewStart) - cuts.begin());
    const int last = (int) (std::lower_bound (cuts.begin(), cuts.end(), viewEnd) - cuts.begin());
    const auto even = ostrel::navyTop.withAlpha ((juce::uint8) 0x59);
    const auto odd = ostrel::navyMid.withAlpha ((juce::uint8) 0x40);
    const auto crowded = even.interpolatedWith (odd, 0.5f);
    const auto lit = ostrel::sunOrange.withAlpha ((juce::uint8) 0x4c);
    constexpr int narrow = 3;

    const int right = (int) (left + ww);
    const auto fill = [&] (juce::Colour c, int x0, int x1)
    {
        if (x1 > x0)
        {
            g.setColour (c);
            g.fillRect (juce::Rectangle<float> ((float) x0, y, (float) (x1 - x0), h));
        }
    };

    int drawnTo = (int) left;
    int runFrom = -1; // where a run of narrow slices began, -1 while none
    for (int i = first; i <= last && drawnTo < right; ++i)
    {
        const int x1 = std::min (right, (int) std::lround (xOf (sliceEnd (i))));
        const int x0 = std::max (drawnTo, (int) std::lround (xOf (sliceStart (i))));
        if (x1 - x0 < narrow)
        {
            if (runFrom < 0)
                runFrom = std::min (x0, x1);
            drawnTo = std::max (drawnTo, x1);
            continue;
        }
        if (runFrom >= 0)
            fill (crowded, runFrom, x0);
        runFrom = -1;
        fill (i % 2 == 0 ? even : odd, x0, x1);
        drawnTo = x1;
    }
    if (runFrom >= 0)
        fill (crowded, runFrom, drawnTo);

    // The auditioned slice shows however narrow it is.
    if (playingSlice >= first && playingSlice <= last)
    {
        const int x0 = std::max ((int) left, (int) std::lround (xOf (sliceStart (playingSlice))));
        const int x1 = std::min (right, std::max (x0 + 1, (int) std::lround (xOf (sliceEnd (playingSlice)))));
        fill (lit, x0, x1);
    }
}

void SliceView::paintWaveform (juce::Graphics& g)
{
    const int width = (int) waveW();
    const float hw = waveH();
    const float cy = top + 0.5f * hw, amp = 0.5f * hw - 2.0f;
    trova::wave::readColumns (sample, viewStart, viewEnd, width, columns);

    g.setColour (ostrel::sky.withAlpha ((juce::uint8) 0xd9));
    const auto bar = [&] (int p, float y0, float y1)
    {
        if (y1 > y0)
            g.fillRect (juce::Rectangle<float> (left + (float) p, y0, 1.0f, y1 - y0));
    };

    // Each column's bar spans max..min (at least a pixel). Neighbouring bars mostly overlap, so a
    // block of them shares one rectangle over the rows all of them cover, on whole pixel rows so
    // that its edges meet the bars' rests without a seam; each bar adds only what lies beyond.
    constexpr int block = 8;
    for (int p0 = 0; p0 < width; p0 += block)
    {
        const int p1 = std::min (width, p0 + block);
        float coreTop = -1.0e9f, coreBottom = 1.0e9f;
        for (int p = p0; p < p1; ++p)
        {
            const auto r = columns[(size_t) p];
            const float y0 = cy - r.max * amp;
            coreTop = std::max (coreTop, y0);
            coreBottom = std::min (coreBottom, y0 + std::max ((r.max - r.min) * amp, 1.0f));
        }
        coreTop = std::ceil (coreTop);
        coreBottom = std::floor (coreBottom);
        const bool shared = coreBottom - coreTop >= 4.0f && p1 - p0 > 1;
        if (shared)
            g.fillRect (juce::Rectangle<float> (left + (float) p0, coreTop, (float) (p1 - p0), coreBottom - coreTop));

        for (int p = p0; p < p1; ++p)
        {
            const auto r = columns[(size_t) p];
            const float y0 = cy - r.max * amp;
            const float y1 = y0 + std::max ((r.max - r.min) * amp, 1.0f);
            if (shared)
            {
                bar (p, y0, coreTop);
                bar (p, coreBottom, y1);
            }
            else
            {
                bar (p, y0, y1);
            }
        }
    }
}

void SliceView::paintMarkers (juce::Graphics& g) const
{
    const float bottom = top + waveH();
    const float w = (float) getWidth();
    const auto font = ostrel::font (10.0f, juce::Font::bold);
    g.setFont (font);
    const float digitW = font.getStringWidthFloat ("0");

    // The number of the slice that starts at x, where it has room: a number that would run into
    // the one before is left out (dense markers would give an unreadable smear).
    float numbersTo = -1.0e9f;
    const auto number = [&] (int slice, float x)
    {
        if (x + 3.0f < numbersTo || x + 3.0f > w)
            return;
        const auto text = juce::String (slice);
        g.setColour (ostrel::sunYellow);
        g.drawText (text, juce::Rectangle<float> (x + 3.0f, numberY, numberBoxW, numberBoxH), juce::Justification::centredLeft, false);
        numbersTo = x + 3.0f + digitW * (float) text.length() + 3.0f;
    };
    const auto line = [&] (float x0, float x1, juce::Colour c)
    {
        g.setColour (c);
        g.fillRect (juce::Rectangle<float> (x0 - 0.75f, numberY, x1 - x0 + 1.5f, bottom - numberY));
    };

    if (viewStart <= 0.0f)
        number (1, xOf (0.0));

    // The markers in view (and those whose number reaches into it). Markers closer together than
    // a few pixels make one band: a bar in marker yellow just above the wave and a faint tint over
    // it, so the waveform stays readable under a crowd of them. The dragged one is drawn last.
    constexpr float crowd = 4.0f;
    const auto crowdTint = ostrel::sunYellow.withAlpha ((juce::uint8) 0x22);
    const double span = (double) viewEnd - viewStart;
    const double perPixel = span / std::max (1.0f, waveW());
    const auto from = std::lower_bound (cuts.begin(), cuts.end(), (float) (viewStart - (numberBoxW + 4.0) * perPixel));
    const float until = (float) (viewEnd + 2.0 * perPixel);

    float runFrom = 0.0f, runTo = 0.0f;
    int runCount = 0;
    const auto flush = [&]
    {
        if (runCount == 1)
        {
            line (runFrom, runFrom, ostrel::sunYellow);
        }
        else if (runCount > 1)
        {
            const auto band = juce::Rectangle<float> (runFrom - 0.75f, top, runTo - runFrom + 1.5f, bottom - top);
            g.setColour (crowdTint);
            g.fillRect (band);
            g.setColour (ostrel::sunYellow);
            g.fillRect (band.withY (top - 4.0f).withHeight (4.0f));
        }
        runCount = 0;
    };

    for (auto it = from; it != cuts.end() && *it <= until; ++it)
    {
        const int i = (int) (it - cuts.begin());
        const float x = xOf (*it);
        if (i != dragIndex)
        {
            if (runCount > 0 && x - runTo < crowd)
            {
                runTo = x;
                ++runCount;
            }
            else
            {
                flush();
                runFrom = runTo = x;
                runCount = 1;
            }
        }
        number (i + 2, x);
    }
    flush();

    if (dragIndex >= 0 && dragIndex < (int) cuts.size())
    {
        const float x = xOf (cuts[(size_t) dragIndex]);
        line (x, x, juce::Colours::white);
    }
}

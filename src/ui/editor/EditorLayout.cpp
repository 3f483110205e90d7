// Layout and scaling: the design surface scaled as a whole, the window's limits, the docked or
// overlaid browser with its handle, the place of every component and the parameter cards.
#include "ui/editor/TrovalinEditor.h"

#include <cmath>
#include <limits>

// ---- SidebarHandle ----

SidebarHandle::SidebarHandle()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void SidebarHandle::paint (juce::Graphics& g)
{
    // Nothing is drawn until the pointer is over the handle or drags it, so each mouse handler
    // that can change this state has to ask for a repaint.
    if (! isMouseOverOrDragging())
        return;
    g.setColour (ostrel::cardLine2.withAlpha ((juce::uint8) 0xe6));
    // At the width of 8 that the editor's resized gives the handle, the bar runs from 2.5 to 5.5,
    // centred on the browser's edge.
    g.fillRect ((float) (getWidth() - 3) / 2.0f, 0.0f, 3.0f, (float) getHeight());
}

void SidebarHandle::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void SidebarHandle::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void SidebarHandle::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (onDrag == nullptr || parent == nullptr)
        return;
    // Measured in the parent's coordinates, because the handle itself moves with the browser's
    // edge; a position inside the handle would shift under the pointer during the drag.
    onDrag ((int) std::lround (e.getEventRelativeTo (parent).position.x));
}

void SidebarHandle::mouseUp (const juce::MouseEvent&)
{
    // A drag may end with the pointer away from the handle; without this the bar could stay drawn.
    repaint();
}

// ---- scale and limits ----

int TrovalinEditor::designHeightNow() const noexcept
{
    return keyboard.isVisible() ? designHeightWithKeyboard : designHeight;
}

double TrovalinEditor::currentScale() const noexcept
{
    // The height alone gives the scale, so opening a docked browser, which only adds width, leaves
    // it as it is. Before the editor has a height the scale counts as 1.
    return getHeight() > 0 ? (double) getHeight() / designHeightNow() : 1.0;
}

int TrovalinEditor::baseWidth() const
{
    if (! browser.isVisible())
        return designWidth;
    const auto ui = processor.getUiState();
    // Only a docked browser widens the design; an overlaid one covers part of the surface instead.
    return ui.browserOverlay ? designWidth : designWidth + ui.browserWidth;
}

double TrovalinEditor::updateWindowLimits()
{
    // In design units. The limits below run from 60 % to 200 % of these, multiplied before the
    // division so that integers lose less than one pixel.
    const int bw = baseWidth(), h = designHeightNow();
    // The limits go into the editor's own constrainer only; one set from outside keeps its own.
    if (getConstrainer() == nullptr || getConstrainer() == ownConstrainer)
        setResizeLimits (6 * bw / 10, 6 * h / 10, 2 * bw, 2 * h);
    const double ratio = (double) bw / h;
    // Unlike the limits, the ratio goes to whichever constrainer is in use. currentScale reads
    // only the height, so the width has to follow it.
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (ratio);
    return ratio;
}

void TrovalinEditor::applyScale (double factor)
{
    // The limits and ratio come first, so that they already suit the size asked for next.
    updateWindowLimits();
    setSize ((int) std::lround (baseWidth() * factor), (int) std::lround (designHeightNow() * factor));
    // setSize lays out only when the size changes. A new width of an overlaid browser leaves the
    // window's size alone, yet its parts have to move.
    resized();
    storeUiState();
}

void TrovalinEditor::sidebarDragged (int width)
{
    // Limited before the comparison: once the browser is at its minimum or maximum, dragging
    // further changes nothing and returns early.
    width = juce::jlimit (minBrowserWidth, maxBrowserWidth, width);
    auto ui = processor.getUiState();
    if (width == ui.browserWidth)
        return;
    const double scale = currentScale();
    ui.browserWidth = width;
    // Stored before applyScale, whose baseWidth and layout read the width back from the processor.
    // At scale 1.5, a docked browser 40 units wider makes the window 60 pixels wider.
    processor.setUiState (ui);
    applyScale (scale);
}

// ---- layout ----

void TrovalinEditor::resized()
{
    // 1 to 3. The root and what it holds.
    const int h = designHeightNow();
    const auto ui = processor.getUiState();
    const bool browserShown = browser.isVisible();
    const bool docked = browserShown && ! ui.browserOverlay;
    const int bwv = browserShown ? ui.browserWidth : 0;
    const auto scale = (float) currentScale();

    // The root keeps design units and its transform does the scaling, so the fixed numbers below
    // hold at any window size.
    root.setBounds (0, 0, docked ? designWidth + bwv : designWidth, h);
    root.setTransform (juce::AffineTransform::scale (scale));
    content.setBounds (docked ? bwv : 0, 0, designWidth, h);
    // A hidden browser has width 0 here and is given 1, so its bounds are never empty.
    browser.setBounds (0, 0, juce::jmax (bwv, 1), h);
    browser.toFront (false);
    sidebarHandle.setVisible (browserShown);
    sidebarHandle.setBounds (bwv - 4, 0, 8, h);
    // After the browser's toFront, or the browser would cover the handle's left half.
    sidebarHandle.toFront (false);

    // 4. The fixed places on the design surface.
    helpLink.setBounds (14, 4, 200, 36);
    // The header's right group is chained leftwards from this button with gaps of 6: the left
    // edges come to 816, 702, 598, 514, 458 and 424. A changed width therefore means changing the
    // offset too, and the two labels take what is left: 424 - 296 = 128.
    sampleFolderButton.setBounds (816, 8, 128, 28);
    withSamplesToggle.setBounds (sampleFolderButton.getX() - 114, 8, 108, 28);
    saveButton.setBounds (withSamplesToggle.getX() - 104, 8, 98, 28);
    loadButton.setBounds (saveButton.getX() - 84, 8, 78, 28);
    newButton.setBounds (loadButton.getX() - 56, 8, 50, 28);
    midiSelectButton.setBounds (newButton.getX() - 34, 8, 28, 28);
    kitLabel.setBounds (286, 4, midiSelectButton.getX() - 296, 20);
    statusLabel.setBounds (286, 24, midiSelectButton.getX() - 296, 17);
    matrix.setBounds (16, 48, 928, 196);
    cellTitle.setBounds (16, 252, 196, 20);
    cellInfo.setBounds (16, 272, 196, 36);
    lowKeyBox.setBounds (16, 312, 82, 26);
    highKeyBox.setBounds (101, 312, 50, 26);
    learnKeyButton.setBounds (154, 312, 58, 26);
    sampleButton.setBounds (16, 344, 72, 26);
    synthButton.setBounds (91, 344, 52, 26);
    presetButton.setBounds (146, 344, 66, 26);
    multiHint.setBounds (16, 374, 196, 18);
    absoluteButton.setBounds (16, 394, 98, 26);
    relativeButton.setBounds (114, 394, 98, 26);
    const juce::Rectangle<int> waveArea (220, 252, 592, 168);
    wave.setBounds (waveArea);
    const juce::Rectangle<int> columnKnobAreas[] = { { 820, 252, 62, 84 }, { 882, 252, 62, 84 },
                                                      { 820, 336, 62, 84 }, { 882, 336, 62, 84 } };
    for (size_t i = 0; i < columnKnobs.size(); ++i)
        if (columnKnobs[i] != nullptr)
            columnKnobs[i]->setBounds (columnKnobAreas[i]);
    // The banner and the notice both lie over the waveform and are placed from its area, so they
    // follow if it is moved.
    banner.setBounds (waveArea.getX() + 12, waveArea.getY() + 30, waveArea.getWidth() - 24, 34);
    notice.setBounds (waveArea.getX() + 24, waveArea.getY() + 22, juce::jmax (waveArea.getWidth() - 48, 0),
                      juce::jmax (waveArea.getHeight() - 44, 0));
    browserButton.setBounds (16, 428, 92, 28);
    viewButton.setBounds (852, 428, 92, 28);
    // (852 - 128) / 6 gives 120 after integer division, so six tabs run from 118 to 838 and stay
    // clear of the view button at 852.
    const int tabWidth = (viewButton.getX() - 128) / 6;
    for (int i = 0; i < (int) tabButtons.size(); ++i)
        tabButtons[(size_t) i].setBounds (118 + i * tabWidth, 428, tabWidth, 28);

    // 5. Inside the banner.
    const auto inner = Banner::boxes (banner.getWidth(), banner.getHeight());
    // These boxes are relative to the banner, whose bounds must be set before its size is read
    // here.
    bannerText.setBounds (inner.text);
    searchButton.setBounds (inner.search);
    assignButton.setBounds (inner.assign);

    // 6, 7. The tab rule and the lower views.
    content.tabLineY = 456;
    // The large slicer reaches from the matrix down to the end of the lower views, hence the
    // toFront; the small one shares its rectangle with the modulation and synth panels.
    slicer.setBounds (slicer.isLarge() ? juce::Rectangle<int> (16, 48, 928, 664) : juce::Rectangle<int> (16, 464, 928, 248));
    slicer.toFront (false);
    modPanel.setBounds (16, 464, 928, 248);
    synthPanel.setBounds (16, 464, 928, 248);

    // 8, 9. Cards and the master hint.
    layOutCards();
    content.hintArea = panel == 13 ? juce::Rectangle<int> (18, 650, 924, 60) : juce::Rectangle<int>();

    // 10. Master sub-tabs, master modulation, keyboard.
    delaysTab.setBounds (16, 464, 112, 22);
    hallTab.setBounds (128, 464, 112, 22);
    masterTab.setBounds (240, 464, 112, 22);
    masterModTab.setBounds (352, 464, 112, 22);
    masterModPanel.setBounds (16, 494, 928, 218);
    keyboard.setBounds (16, 722, 928, 40);
    const float keyWidth = 928.0f / 43.0f; // the 43 white keys of C0..C6 fill the strip
    // The relative tolerance absorbs float rounding, so a layout with an unchanged key width
    // leaves the keyboard alone.
    if (std::abs (keyboard.getKeyWidth() - keyWidth) > keyWidth * std::numeric_limits<float>::epsilon())
        keyboard.setKeyWidth (keyWidth);

    // 11.
    content.repaint();
    storeUiState();
}

void TrovalinEditor::layOutCards()
{
    // The layout works on plain descriptions without components. Definitions and items keep their
    // order, since the results are matched back to the components by index.
    std::vector<trova::cards::Def> defs;
    defs.reserve (cardDefs.size());
    for (const auto& d : cardDefs)
    {
        trova::cards::Def def { d.panel, d.title, d.row, {}, d.bypass != nullptr };
        for (const auto& item : d.items)
        {
            // Knob is the fallback, also for an item without a component. The impulse-response
            // slot is recognised by its address, the others by their type.
            auto kind = trova::cards::Kind::knob;
            if (item.component == &irSlot)
                kind = trova::cards::Kind::irSlot;
            else if (dynamic_cast<ParamChoice*> (item.component) != nullptr)
                kind = trova::cards::Kind::choice;
            else if (dynamic_cast<juce::Button*> (item.component) != nullptr)
                kind = trova::cards::Kind::button;
            def.items.push_back ({ kind, item.width, item.second != nullptr });
        }
        defs.push_back (std::move (def));
    }

    auto laidOut = trova::cards::layout (defs);
    for (size_t d = 0; d < cardDefs.size(); ++d)
    {
        const auto& placement = laidOut.placements[d];
        // An empty rectangle means that the layout gave the bypass no place; its bounds then stay
        // as they were.
        if (cardDefs[d].bypass != nullptr && ! placement.bypass.isEmpty())
            cardDefs[d].bypass->setBounds (placement.bypass);
        for (size_t i = 0; i < placement.items.size() && i < cardDefs[d].items.size(); ++i)
        {
            const auto& item = cardDefs[d].items[i];
            if (item.component != nullptr)
                item.component->setBounds (placement.items[i].control);
            if (item.second != nullptr)
                item.second->setBounds (placement.items[i].second);
        }
    }
    // The frames are drawn by the content and are not components, so new ones show only after the
    // repaint at the end of resized.
    content.cards = std::move (laidOut.cards);
}

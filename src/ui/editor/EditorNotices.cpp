// The status line with its countdown, the overlay for long notices, the missing-samples banner
// and the confirmations asked inside the window.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"

#include <cmath>

// ---- Notice ----

EditorNotice::EditorNotice()
{
    text.setColour (juce::Label::textColourId, juce::Colours::white);
    text.setJustificationType (juce::Justification::topLeft);
    text.setMinimumHorizontalScale (1.0f); // break a long text into lines rather than squeeze it
    text.setFont (ostrel::font (13.5f));
    okButton.setButtonText (trova::tr ("OK"));
    // Only hidden, not deleted: takeNotice fills and shows the same overlay again for the next
    // long text.
    okButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (text);
    addAndMakeVisible (okButton);
}

void EditorNotice::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf5101c33u));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (ostrel::sunOrange);
    g.drawRoundedRectangle (r, 9.0f, 1.5f);
}

void EditorNotice::resized()
{
    // Each cut is limited to what is left, so a tiny overlay gives empty boxes, not negative ones.
    // At 544 by 124 the inside is 516 by 104; the button strip takes 28 and the gap 6, leaving 70
    // for the text.
    auto inner = getLocalBounds();
    inner.removeFromLeft (juce::jmin (14, inner.getWidth()));
    inner.removeFromRight (juce::jmin (14, inner.getWidth()));
    inner.removeFromTop (juce::jmin (10, inner.getHeight()));
    inner.removeFromBottom (juce::jmin (10, inner.getHeight()));
    auto strip = inner.removeFromBottom (juce::jmin (28, inner.getHeight()));
    okButton.setBounds (strip.removeFromRight (juce::jmin (90, strip.getWidth())));
    inner.removeFromBottom (juce::jmin (6, inner.getHeight()));
    text.setBounds (inner);
}

// ---- Banner ----

void EditorBanner::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf02a1606u));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (ostrel::sunOrange);
    g.drawRoundedRectangle (r, 7.0f, 1.2f);
}

// Shares the width out from the right: the assign box first, then a gap of 6, the search box, and
// the text last. Width 568 gives 130, 160 and 256. At 200 the assign box still has 130, the search
// box shrinks to 52 and the text gets 0.
EditorBanner::Boxes EditorBanner::boxes (int w, int h) noexcept
{
    const int iw = juce::jmax (w - 12, 0), ih = juce::jmax (h - 8, 0);
    const int a = juce::jmin (130, iw);
    const int r1 = iw - a;
    const int r2 = r1 - juce::jmin (6, r1);
    const int s = juce::jmin (160, r2);
    return { { 10, 4, juce::jmax (r2 - s - 4, 0), ih }, { 6 + r2 - s, 4, s, ih }, { 6 + iw - a, 4, a, ih } };
}

// ---- Confirmation ----

EditorConfirm::EditorConfirm (const juce::String& t, const juce::String& m, const juce::String& confirmText,
                              const juce::String& cancelText)
    : title (t), message (m)
{
    setWantsKeyboardFocus (true);
    confirmButton.setButtonText (confirmText);
    cancelButton.setButtonText (cancelText);
    confirmButton.onClick = [this] { exitModalState (1); };
    cancelButton.onClick = [this] { exitModalState (0); };
    for (auto* b : { &confirmButton, &cancelButton })
    {
        // The buttons decline the focus so that it stays with the window, whose keyPressed handles
        // Return and Escape.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    confirmButton.setColour (juce::TextButton::buttonColourId, ostrel::softBlue.withAlpha ((juce::uint8) 0x80));

    const int messageHeight = (int) std::ceil (messageLayout().getHeight());
    // The fixed parts add up to 112: top margin, title, gap, space above the buttons, buttons and
    // bottom margin. The size is set last because it triggers resized, which places the buttons.
    setSize (boxWidth, 20 + 22 + 8 + messageHeight + 18 + 28 + 16);
}

juce::Rectangle<float> EditorConfirm::textArea() const
{
    // The left edge at 70 clears the icon, which ends at 54. The 82 are the margins and the button
    // row, so a message 34 high gives a box of 146 and an area of 64: 30 for title and gap, 34 for
    // the message.
    return { 70.0f, 20.0f, (float) boxWidth - 90.0f, (float) juce::jmax (0, getHeight() - 82) };
}

juce::TextLayout EditorConfirm::messageLayout() const
{
    juce::AttributedString text;
    text.append (message, ostrel::font (13.5f, juce::Font::plain, message), ostrel::cardHi);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // The wrapping width must equal that of textArea, or the height measured in the constructor
    // would not fit what paint draws.
    layout.createLayout (text, (float) boxWidth - 90.0f);
    return layout;
}

void EditorConfirm::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf5101c33u));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (ostrel::cardLine2);
    g.drawRoundedRectangle (r, 9.0f, 1.5f);
    g.setColour (ostrel::softBlue);
    g.fillRoundedRectangle (20.0f, 1.0f, 26.0f, 2.5f, 1.25f);

    // The question mark.
    const juce::Rectangle<float> icon (22.0f, 22.0f, 32.0f, 32.0f);
    g.setColour (ostrel::sunYellow.withAlpha ((juce::uint8) 0x29));
    g.fillEllipse (icon);
    g.setColour (ostrel::sunYellow);
    g.drawEllipse (icon.reduced (0.75f), 1.5f);
    g.setFont (ostrel::font (19.0f, juce::Font::bold));
    g.drawText ("?", icon, juce::Justification::centred, false);

    const auto area = textArea();
    g.setColour (juce::Colours::white);
    g.setFont (ostrel::font (15.0f, juce::Font::bold, title));
    g.drawText (title, area.withHeight (22.0f), juce::Justification::centredLeft, true);
    messageLayout().draw (g, area.withTrimmedTop (30.0f));
}

void EditorConfirm::resized()
{
    const int y = getHeight() - 16 - 28;
    cancelButton.setBounds (getWidth() - 20 - 110, y, 110, 28);
    confirmButton.setBounds (cancelButton.getX() - 8 - 110, y, 110, 28);
}

bool EditorConfirm::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // The same results as the buttons give: 1 confirms, 0 cancels. Other keys are reported as
        // unhandled.
        exitModalState (1);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        exitModalState (0);
        return true;
    }
    return false;
}

// ---- status line ----

void TrovalinEditor::setStatusText (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    // The line is narrow (it shares the header with the kit controls): the whole text shows as
    // its tooltip.
    statusLabel.setTooltip (text);
}

void TrovalinEditor::showStatus (const juce::String& text, bool alert)
{
    setStatusText (text);
    statusLabel.setColour (juce::Label::textColourId, alert ? ostrel::sunOrange : ostrel::cardText);
    statusTicks = statusTicksPerNotice;
    // Cleared for every text; a caller showing a processor notice sets the flag again afterwards.
    statusIsNotice = false;
}

void TrovalinEditor::takeNotice()
{
    juce::String text;
    {
        auto k = processor.lockKit();
        // Taking the text and emptying the kit's copy happen under one lock, so a notice is shown
        // once. The components are touched after the lock is released.
        std::swap (text, k->notice);
    }
    // A text of exactly maxStatusLength still goes to the line. A longer one stays in the overlay
    // until OK is pressed or another long one replaces it.
    if (text.length() > maxStatusLength) // characters, not bytes
    {
        notice.text.setText (text, juce::dontSendNotification);
        notice.setVisible (true);
        notice.toFront (false);
    }
    else if (text.isNotEmpty())
    {
        showStatus (text, true);
        statusIsNotice = true;
    }
}

// Each tick serves the first case that applies: running jobs, a covered notice, a learn in
// progress, then the countdown. The earlier ones return, so the countdown stands still meanwhile.
void TrovalinEditor::statusTick()
{
    if (processor.busyJobs() > 0)
    {
        // "Lädt …" covers the line while jobs run. A notice of the processor covered so (the one
        // undecodable file of a dropped batch) comes back when they have ended.
        if (statusIsNotice)
            coveredNotice = statusLabel.getText();
        // Otherwise the next tick would store the loading text itself as the covered notice. An
        // ordinary status text is not remembered and is lost under the loading text.
        statusIsNotice = false;
        statusLabel.setColour (juce::Label::textColourId, ostrel::cardText);
        const auto loading = trova::tr ("Lädt …");
        if (statusLabel.getText() != loading)
            setStatusText (loading);
        // Renewed while jobs run, so the loading text goes on the tenth tick after they end,
        // unless a covered notice takes its place.
        statusTicks = 10;
        return;
    }

    if (coveredNotice.isNotEmpty())
    {
        // Starts the full display time anew, as the notice may have been visible for only a
        // moment.
        showStatus (coveredNotice, true);
        statusIsNotice = true;
        coveredNotice.clear();
        return;
    }

    TrovalinProcessor::LearnMode mode;
    {
        const auto k = processor.lockKit();
        mode = k->learnMode;
    }
    if (mode != TrovalinProcessor::LearnMode::none)
    {
        statusTicks = 30; // keeps the learn prompt up until a second after learning ends
        return;
    }

    // Only the step from 1 to 0 clears the line; at 0 the countdown rests and the text is left
    // alone.
    if (statusTicks > 0 && --statusTicks == 0)
    {
        setStatusText ({});
        statusIsNotice = false;
    }
}

// ---- confirmations ----

void TrovalinEditor::confirmInside (const juce::String& title, const juce::String& message,
                                    const juce::String& confirmText, std::function<void()> action)
{
    confirmWindow.reset(); // one still open goes without its action
    // Tells the windows apart in late callbacks: if window 2 has replaced window 1, the callback
    // of 1 compares 1 with 2 and leaves the new window standing.
    const int serial = ++confirmSerial;

    confirmWindow = std::make_unique<Confirmation> (title, message, confirmText, trova::tr ("Abbrechen"));
    auto& w = *confirmWindow;

    // Inside the window, at the size of the rest of the interface.
    addAndMakeVisible (w);
    w.sendLookAndFeelChange();
    // The window is a child of the editor, not of the scaled root, so it needs the scale itself.
    // This comes before the centring, which JUCE converts through the transform: at scale 2, a
    // centre of (480, 390) becomes (240, 195).
    w.setTransform (juce::AffineTransform::scale ((float) currentScale()));
    w.setCentrePosition (getLocalBounds().getCentre());

    juce::Component::SafePointer<TrovalinEditor> editor (this);
    // The window takes the focus, and the final false keeps JUCE from deleting it on dismissal,
    // because confirmWindow owns it. The callback may run after the editor is gone, hence the
    // SafePointer.
    w.enterModalState (true, juce::ModalCallbackFunction::create ([editor, serial, action = std::move (action)] (int result)
    {
        if (editor == nullptr)
            return;
        if (result == 1 && action)
            action();
        // Deleted later, not from inside its own callback; and only if it is still the window
        // dismissed here, not a newer one (the action may have asked something itself).
        juce::MessageManager::callAsync ([editor, serial]
        {
            if (editor != nullptr && editor->confirmSerial == serial)
                editor->confirmWindow.reset();
        });
    }), false);
}

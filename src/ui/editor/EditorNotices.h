#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** TrovalinEditor::Notice: the overlay over the waveform editor for notices too long for the
    status line: the text, broken into as many lines as fit, and "OK", which hides it. */
class EditorNotice : public juce::Component
{
public:
    EditorNotice();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label text;
    juce::TextButton okButton;
};

/** TrovalinEditor::Banner: the strip over the waveform editor that counts the kit's missing
    samples. Its children (the editor's bannerText, searchButton and assignButton) are placed by
    the editor's layout with `boxes`. */
class EditorBanner : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    struct Boxes
    {
        juce::Rectangle<int> text, search, assign;
    };
    /** The children's places in a banner of w x h, filled from the right: "Datei zuordnen …" at
        most 130 wide, a 6-px gap, "Ordner durchsuchen …" at most 160 wide, the text the rest. */
    static Boxes boxes (int w, int h) noexcept;
};

/** The confirmation asked inside the window before a destructive action: a question mark, the
    title, the message and two buttons, the confirming one answering Return and the other Escape.
    It ends its modal state with 1 (confirmed) or 0. A component of the window rather than the
    framework's alert window, which always opens a desktop window of its own first (and on an X
    server without a window manager, such as the test display, that aborts the program). */
class EditorConfirm : public juce::Component
{
public:
    static constexpr int boxWidth = 440;

    EditorConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                   const juce::String& cancelText);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::String title, message;
    juce::TextButton confirmButton, cancelButton;

private:
    juce::TextLayout messageLayout() const;
    juce::Rectangle<float> textArea() const;
};

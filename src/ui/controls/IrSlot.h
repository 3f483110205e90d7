#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The drop target and display of the convolution hall's impulse response: its name and length,
    that its file is missing, or an invitation to load one. Takes audio files dropped from the
    desktop and drags from the sample browser; a click asks for a file, a right- or ctrl-click
    opens a small menu to load or remove one.

    It holds no reference to the processor: the owner sets `irPath`, `irMissing` and `irSeconds`
    from the kit's impulse-response layer on every refresh (repainting when one changed) and
    connects the callbacks. Message thread only. */
class IrSlot : public juce::Component,
               public juce::FileDragAndDropTarget,
               public juce::DragAndDropTarget,
               public juce::SettableTooltipClient
{
public:
    IrSlot() = default;
    ~IrSlot() override = default;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** Hands the first path that is an existing file (not a folder) with an audio extension, in
        any letter case, to `onFile`; the others are skipped without a word. */
    void takeFirstAudio (const juce::StringArray& paths);

    /** The menu of a right- or ctrl-click: "IR laden …" (id 1, calls `onLoad`) and "IR entfernen"
        (id 2, calls `onClear`; enabled while `irPath` is set). */
    juce::PopupMenu buildMenu();

    /** The line under the name: "fehlt" while missing, else the length in seconds with a decimal
        point in every language (2.35 s; above 6 s one decimal and the note that only 6 s are used). */
    juce::String lengthText() const;

    bool isHovering() const noexcept { return hover; }

    /** The description the sample browser gives every drag it starts. */
    static constexpr const char* browserDragDescription = "trovalin-browser";

    // Declared in this order; set by the owner.
    std::function<void()> onLoad;                       // a plain click, or the menu's "IR laden …"
    std::function<void()> onClear;                      // the menu's "IR entfernen"
    std::function<void (const juce::File&)> onFile;     // an audio file dropped or dragged onto the slot
    std::function<juce::StringArray()> dragPaths;       // the paths of a drag from the sample browser
    juce::String irPath;                                // full path; empty: no impulse response
    bool irMissing = false;                             // its file is missing
    double irSeconds = 0.0;                             // length of the loaded impulse response, 0 when none

protected:
    /** Shows the menu of a right- or ctrl-click, asynchronously, inside the window. */
    virtual void showMenu (juce::PopupMenu menu);

private:
    void setHover (bool h);

    bool hover = false;                                 // a drag is over the slot

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IrSlot)
};

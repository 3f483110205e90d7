// The three whole-kit actions of the top bar: "Neu" (after a question), "Laden …" and
// "Speichern …". The dialogs are asynchronous, one at a time in `chooser` (openChooser, which the
// preset, sample and impulse-response dialogs share); each hands its answer to a member function
// (loadKitChosen, saveKitChosen) that does the work, so the work does not depend on a dialog. The
// processor replaces, writes and takes over the kit.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"

#include <functional>
#include <utility>

namespace
{
const char* const kitPattern = "*.trova";
const char* const defaultKitName = "Neues Kit";

template <class T>
T* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            return t;
        if (auto* t = findChild<T> (*child))
            return t;
    }
    return nullptr;
}

// JUCE's own dialog box (where the system has none) opens inside the window: at the size of the
// rest of the interface, and in a host or on a display without a window manager it cannot get
// lost behind other windows. It gets the window's colours, and its own words in the language of
// the interface instead of the framework's English.
void settleDialogBox (TrovalinEditor& editor, juce::FileChooserDialogBox& box)
{
    constexpr int w = 600, h = 500, margin = 20;
    box.setSize (juce::jmin (w, TrovalinEditor::designWidth - 2 * margin),
                 juce::jmin (h, editor.designHeightNow() - 2 * margin));
    box.setTransform (juce::AffineTransform::scale ((float) editor.currentScale()));
    box.setCentrePosition (editor.getLocalBounds().getCentre());
    box.setBackgroundColour (ostrel::navyMid);

    const std::pair<const char*, juce::String> words[] = {
        { "Cancel", trova::tr ("Abbrechen") },
        { "Save", trova::tr ("Speichern") },
        { "Open", trova::tr ("Öffnen") },
        { "New Folder", trova::tr ("Neuer Ordner") },
    };
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        {
            for (const auto& [english, ours] : words)
                if (button->getButtonText() == english)
                    button->setButtonText (ours);
        }
        else if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        {
            // The label beside the name takes the width its own font measures: the interface's
            // font, or a CJK word would be cut.
            const auto label = trova::tr ("Datei:");
            for (auto* child : browser->getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (child))
                    l->setFont (ostrel::font (12.5f, juce::Font::plain, label));
            browser->setFilenameBoxLabel (label);
            // The browser hands these to its path box and name field at every change of look.
            browser->setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, ostrel::navyMid);
            browser->setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, juce::Colours::white);
            browser->setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, ostrel::sky);
            browser->setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, ostrel::navyDeep);
            browser->setColour (juce::FileBrowserComponent::filenameBoxTextColourId, juce::Colours::white);
            browser->sendLookAndFeelChange();
        }
        else if (auto* text = dynamic_cast<juce::TextEditor*> (&c))
        {
            text->setColour (juce::TextEditor::outlineColourId, ostrel::cardLine2);
            text->setColour (juce::TextEditor::focusedOutlineColourId, ostrel::softBlue);
            ostrel::setFont (*text, 13.0f, juce::Font::plain); // a kit's name may need the CJK face
        }
        else if (auto* list = dynamic_cast<juce::FileListComponent*> (&c))
        {
            list->setColour (juce::ListBox::backgroundColourId, ostrel::navyDeep);
            list->setColour (juce::ListBox::outlineColourId, ostrel::cardLine2);
            list->setColour (juce::DirectoryContentsDisplayComponent::textColourId, ostrel::cardHi);
            list->setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, ostrel::softBlue);
            list->setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, juce::Colours::white);
        }
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (box);
    if (auto* content = box.getContentComponent())
        content->resized(); // the buttons fit their new words

    // The name field takes the keys: a name or a whole path can be typed at once (when saving,
    // the proposed name is selected and typing replaces it).
    if (auto* browser = findChild<juce::FileBrowserComponent> (box))
        if (auto* name = findChild<juce::TextEditor> (*browser))
            name->grabKeyboardFocus();
}
} // namespace

// ---- new ----

void TrovalinEditor::askForNewKit()
{
    confirmInside (trova::tr ("Neues Kit"),
                   trova::tr ("Das aktuelle Kit wird geleert. Nicht gespeicherte Änderungen gehen verloren."),
                   trova::tr ("Leeren"), [this] { processor.newKit(); });
}

// ---- dialogs ----

void TrovalinEditor::openKitChooser (const juce::String& title, const juce::File& start, int flags,
                                     std::function<void (const juce::File&)> chosen)
{
    openChooser (title, start, kitPattern, flags, std::move (chosen));
}

void TrovalinEditor::openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                  int flags, std::function<void (const juce::File&)> chosen)
{
    // A new dialog ends one still open, without its answer.
    chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true, false, this);

    juce::Component::SafePointer<TrovalinEditor> editor (this);
    chooser->launchAsync (flags, [editor, chosen = std::move (chosen)] (const juce::FileChooser& fc)
    {
        if (editor != nullptr)
            chosen (fc.getResult()); // none when cancelled
    });

    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (child))
            settleDialogBox (*this, *box);
}

void TrovalinEditor::loadKitFile()
{
    juce::File start;
    {
        const auto k = processor.lockKit();
        if (juce::File::isAbsolutePath (k->kitFile))
            start = juce::File (k->kitFile);
    }
    openKitChooser (trova::tr ("Kit laden"), start,
                    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    [this] (const juce::File& f) { loadKitChosen (f); });
}

void TrovalinEditor::saveKitFile()
{
    // Without the dialog's own warning: the file written may not be the one chosen (it gets the
    // kit extension), so saveKitChosen asks about the file it is going to replace, once, inside the
    // window (the framework's box would warn in English, in a window of its own).
    openKitChooser (trova::tr ("Kit speichern"), saveProposal(),
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                    [this] (const juce::File& f) { saveKitChosen (f); });
}

juce::File TrovalinEditor::saveProposal() const
{
    juce::String kitFile, name;
    {
        const auto k = processor.lockKit();
        kitFile = k->kitFile;
        name = k->kit.name;
    }
    if (juce::File::isAbsolutePath (kitFile))
        return juce::File (kitFile);

    // The new kit's name as the kit line shows it; any name made fit to be a file's.
    auto base = juce::File::createLegalFileName (name == defaultKitName ? trova::tr (defaultKitName) : name).trim();
    if (base.isEmpty() || base.containsOnly ("."))
        base = trova::tr (defaultKitName);
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (base + ".trova");
}

// ---- answers ----

void TrovalinEditor::loadKitChosen (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    processor.loadKit (file);
}

void TrovalinEditor::saveKitChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The toggle as it is now: the question below may take a while to be answered.
    const bool withSamples = withSamplesToggle.getToggleState();
    const auto file = chosen.withFileExtension (".trova");

    if (file.existsAsFile())
    {
        confirmInside (trova::tr ("Kit speichern"), trova::tr ("„%1“ gibt es schon. Ersetzen?", file.getFileName()),
                       trova::tr ("Ersetzen"), [this, file, withSamples] { writeKit (file, withSamples); });
        return;
    }
    writeKit (file, withSamples);
}

void TrovalinEditor::writeKit (const juce::File& file, bool withSamples)
{
    juce::String message;
    if (! processor.saveKit (file, withSamples, message))
    {
        showStatus (message, true);
        return;
    }

    // Saved; a warning (missing samples not copied) turns the line into an alert.
    auto text = trova::tr ("Gespeichert: ") + file.getFileName();
    if (message.isNotEmpty())
        text << " · " << message;
    showStatus (text, message.isNotEmpty());
}

/*
 * Lets the user choose a folder, step through its files in a tree, hear the selected one and load
 * files into cells. A click on a place, the up button, the folder dialog and a folder drop all end
 * in setRoot, which hands the folder to the tree. The tree reports back through selectionChanged
 * and fileDoubleClicked, which pass previews and loads on to the processor. The preview settings
 * live in the processor's kit: the setters change them under its lock, and refresh copies them
 * back into the buttons. Without a currentCell callback nothing is previewed or loaded.
 */
#include "ui/browser/SampleBrowser.h"

#include "i18n/I18n.h"
#include "model/DropInterpreter.h"
#include "processor/TrovalinProcessor.h"
#include "ui/Retranslate.h"
#include "ui/RevealFolder.h"
#include "ui/browser/Places.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <cmath>
#include <utility>

const juce::String SampleBrowser::dragDescription { "trovalin-browser" };

namespace
{
const juce::Colour listGround { 0xff04102au };
// The top byte is the opacity: 0x73 is 115 of 255, about 45 percent, so the list's ground shows
// through a selected row.
const juce::Colour selectedPlace { 0x732aa7ffu };
const juce::Colour treeHighlight { 0x8c2aa7ffu };
const juce::Colour searchHint { 0xb2a9bbd6u };
const juce::Colour loadColour { 0x802aa7ffu };
const juce::Colour white { 0xffffffffu };

// Gives the folder at the path, or an empty File when the path is relative or empty, is missing or
// names a plain file. The first test comes before the File is built because juce::File expects
// absolute paths. Callers compare the result with juce::File() to see whether there is a folder.
juce::File existingFolder (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return {};
    const juce::File f (path);
    return f.isDirectory() ? f : juce::File();
}

// Tags a component whose text is a file name or is put together in this class. Such texts are set
// by setRoot, showInfo or setTexts, so a change of language has to go through those.
void noTranslate (juce::Component& c)
{
    c.getProperties().set (trova::retranslateIds::noTranslate(), true);
}
} // namespace

bool SampleBrowser::SearchField::keyPressed (const juce::KeyPress& key)
{
    // The framework hands Escape on through a message; the field is emptied at once instead.
    if (key == juce::KeyPress::escapeKey && onEscape != nullptr)
    {
        // Returning true marks the key as used, so it goes no further up the component tree.
        // Without a handler, Escape takes the editor's usual path below.
        onEscape();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void SampleBrowser::InfoLine::paint (juce::Graphics& g)
{
    const auto text = getText();
    const auto font = ostrel::font (ostrel::minFontHeight, juce::Font::plain, text);
    // For a font height of 12.5 and an area 49 high, (49 + 1.5) / 12.5 is 4.04, which gives four
    // lines; without the added 1.5 it would be 3.92 and give three. At least one line is drawn,
    // however small the area.
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // A line that fits all but a pixel still counts: the last line's descent has room enough.
    const int lines = juce::jmax (1, (int) std::floor (((float) area.getHeight() + 1.5f) / font.getHeight()));
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (font);
    g.drawFittedText (text, area, getJustificationType(), lines, getMinimumHorizontalScale());
}

SampleBrowser::SampleBrowser (TrovalinProcessor& p) : processor (p)
{
    // Has to be filled before refreshPlaces runs further down, or the first list of places would
    // have no mounted volumes.
    volumeParents = trova::browser::defaultVolumeParents();
    browserThread.startThread (juce::Thread::Priority::low);

    // Labels
    titleLabel.setText (trova::tr ("Browser"), juce::dontSendNotification);
    titleLabel.setFont (ostrel::font (14.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, ostrel::sky);
    previewLabel.setText (trova::tr ("Vorhören"), juce::dontSendNotification);
    previewLabel.setFont (ostrel::font (13.0f, juce::Font::bold));
    previewLabel.setColour (juce::Label::textColourId, ostrel::sky);
    pathLabel.setFont (ostrel::font (12.0f));
    pathLabel.setColour (juce::Label::textColourId, ostrel::cardText);
    pathLabel.setMinimumHorizontalScale (0.8f);
    noTranslate (pathLabel); // a folder's name, never a text of ours
    infoLabel.setFont (ostrel::font (12.0f));
    infoLabel.setColour (juce::Label::textColourId, ostrel::cardHi);
    infoLabel.setJustificationType (juce::Justification::topLeft);
    infoLabel.setMinimumHorizontalScale (0.8f);
    noTranslate (infoLabel); // composed here, again on a change of language
    for (juce::Label* l : std::initializer_list<juce::Label*> { &titleLabel, &pathLabel, &infoLabel, &previewLabel })
        addAndMakeVisible (*l);

    // Places
    placesList.setModel (this);
    placesList.setRowHeight (22);
    placesList.setColour (juce::ListBox::backgroundColourId, listGround);
    placesList.setColour (juce::ListBox::outlineColourId, ostrel::cardLine);
    placesList.setOutlineThickness (1);
    addAndMakeVisible (placesList);

    // Tree
    fileTree.listener = this;
    fileTree.setMultiSelectEnabled (true);
    fileTree.setColour (juce::TreeView::backgroundColourId, listGround);
    fileTree.setColour (juce::TreeView::linesColourId, ostrel::cardLine2);
    fileTree.setColour (juce::TreeView::selectedItemBackgroundColourId, treeHighlight);
    fileTree.setColour (juce::DirectoryContentsDisplayComponent::textColourId, ostrel::cardHi);
    fileTree.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, treeHighlight);
    fileTree.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, white);
    fileTree.setWantsKeyboardFocus (true);
    fileTree.dragDescription = dragDescription;
    fileTree.getViewport()->setScrollBarsShown (true, false); // long names end in an ellipsis instead
    noTranslate (fileTree); // its tooltip is composed; applyLanguage sets it again
    addAndMakeVisible (fileTree);

    // Preview controls
    playOnSelectToggle.setButtonText (trova::tr ("Beim Auswählen abspielen"));
    loopToggle.setButtonText (trova::tr ("Loop"));
    inCellToggle.setButtonText (trova::tr ("In der Zelle vorhören"));
    for (auto* t : { &playOnSelectToggle, &loopToggle, &inCellToggle })
    {
        t->setColour (juce::ToggleButton::textColourId, ostrel::cardHi);
        t->setColour (juce::ToggleButton::tickColourId, ostrel::sunYellow);
        t->setColour (juce::ToggleButton::tickDisabledColourId, ostrel::cardLine2);
        addAndMakeVisible (*t);
    }
    playOnSelectToggle.onClick = [this]
    {
        auto k = processor.lockKit();
        k->playOnSelect = playOnSelectToggle.getToggleState();
    };
    // The button has already flipped its state when onClick runs, so the handlers read the new
    // value from it.
    loopToggle.onClick = [this] { setLoop (loopToggle.getToggleState()); };
    inCellToggle.onClick = [this] { setInCell (inCellToggle.getToggleState()); };

    withParamsButton.setButtonText (trova::tr ("mit Zellparametern"));
    // The two joined buttons act as one switch. A click only passes on the wanted value; refresh
    // then lights one and unlights the other from the kit's setting.
    withParamsButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    withParamsButton.onClick = [this] { setWithParams (true); };
    rawButton.setButtonText (trova::tr ("roh"));
    rawButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    rawButton.onClick = [this] { setWithParams (false); };
    loadButton.setButtonText (trova::tr ("In Zelle laden"));
    loadButton.setColour (juce::TextButton::buttonColourId, loadColour);
    loadButton.onClick = [this] { loadSelection(); };
    backButton.onClick = [this] { discardPreview(); };
    noTranslate (backButton); // the symbol stays outside the table; setTexts composes the text
    noTranslate (stopButton);
    stopButton.onClick = [this] { processor.stopPreview(); };

    // Navigation
    upButton.setButtonText (juce::String::fromUTF8 ("↑"));
    upButton.onClick = [this]
    {
        // The parent of the file system's root is the root itself, so further clicks there stay in
        // the same folder.
        if (currentRoot.isNotEmpty())
            setRoot (juce::File (currentRoot).getParentDirectory());
    };
    addFolderButton.setButtonText (trova::tr ("+ Ordner …"));
    addFolderButton.onClick = [this] { chooseFolder(); };
    collapseButton.setButtonText (juce::String::fromUTF8 ("«"));
    collapseButton.onClick = [this]
    {
        if (onCollapse != nullptr)
            onCollapse();
    };
    for (juce::Button* b : std::initializer_list<juce::Button*> { &withParamsButton, &rawButton, &loadButton, &backButton,
                                                                  &stopButton, &upButton, &addFolderButton, &collapseButton })
        addAndMakeVisible (*b);

    // Search
    searchField.setColour (juce::TextEditor::backgroundColourId, listGround);
    searchField.setColour (juce::TextEditor::textColourId, white);
    searchField.setColour (juce::TextEditor::outlineColourId, ostrel::cardLine2);
    searchField.setTextToShowWhenEmpty (trova::tr ("Suchen …"), searchHint);
    searchField.setJustification (juce::Justification::centredLeft);
    ostrel::setFont (searchField, 12.0f);
    // The tree filters again after every edit, with the whole text of the field.
    searchField.onTextChange = [this] { fileTree.setWords (searchField.getText()); };
    searchField.onEscape = [this]
    {
        // TextEditor::clear sends no text change, so onTextChange does not run. The tree must be
        // given the empty words by hand, or it would stay filtered behind an empty field.
        searchField.clear();
        fileTree.setWords ({});
    };
    addAndMakeVisible (searchField);

    setTexts();
    refreshPlaces();

    // The folder of the last session is used if it still exists. Otherwise the first search root
    // is tried, and the music folder only when there are no search roots. A caller that assigns
    // onRootChanged after construction does not hear of this first folder.
    const auto stored = existingFolder (processor.getUiState().browserFolder);
    if (stored != juce::File())
    {
        setRoot (stored);
    }
    else
    {
        const auto roots = processor.getSearchRoots();
        setRoot (! roots.isEmpty() ? roots.getFirst() : juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    }

    // The toggles have shown no setting up to here; this brings them in line with the kit.
    refresh();
}

SampleBrowser::~SampleBrowser()
{
    // Detached first, so that no selection or double-click reaches this object while it is being
    // taken apart.
    fileTree.listener = nullptr;
    // Waits up to two seconds for the thread to finish. This has to happen while the members are
    // still alive, since they are destroyed only after this body ends.
    browserThread.stopThread (2000);
    folderChooser.reset();
}

// Sets the texts that are composed from a symbol and a word, and all tooltips. It runs at
// construction and again from applyLanguage, so a new tooltip or composed caption placed here
// follows a change of language.
void SampleBrowser::setTexts()
{
    // The interface faces have no glyph for these symbols; the buttons draw them in a face that has.
    backButton.setButtonText (juce::String::fromUTF8 ("↺ ") + trova::tr ("Zurück"));
    stopButton.setButtonText (juce::String::fromUTF8 ("■ ") + trova::tr ("Stopp"));

    placesList.setTooltip (trova::tr ("Rechtsklick auf einen Sample-Ordner: aus der Liste entfernen.\nOrdner aus dem Dateimanager hierher ziehen: kommt dazu."));
    fileTree.setTooltip (trova::tr ("Pfeiltasten: durchsteppen und vorhören · Doppelklick: in die Zelle laden · oder auf ein Pad bzw. die Wellenform ziehen\nMehrere Dateien markieren (Shift/")
                         + ostrel::cmdKey + trova::tr (") und laden: sie verteilen sich auf die folgenden Zellen"));
    searchField.setTooltip (trova::tr ("Nur Dateien zeigen, deren Name alle Wörter enthält"));
    upButton.setTooltip (trova::tr ("Übergeordneter Ordner"));
    addFolderButton.setTooltip (
        trova::tr ("Sample-Ordner zu den Orten hinzufügen (wird auch für fehlende Samples durchsucht)"));
    collapseButton.setTooltip (trova::tr ("Browser zuklappen (beendet das Vorhören)"));
    loopToggle.setTooltip (trova::tr ("Vorhören in Schleife – für Loops. Stopp oder eine andere Datei beendet es."));
    inCellToggle.setTooltip (trova::tr ("An: die markierte Datei spielt anstelle des Samples der Zelle – per Pad, Klaviatur und MIDI aus der DAW, durch die Zellparameter.\nAus: die Datei klingt nur für sich an, die Zelle behält ihr geladenes Sample."));
    withParamsButton.setTooltip (trova::tr ("Vorhören durch Hüllkurve, Filter, Tune usw. der Zelle"));
    rawButton.setTooltip (trova::tr ("Vorhören des unbearbeiteten Samples"));
    backButton.setTooltip (trova::tr ("Vorhören verwerfen: die Zelle spielt wieder ihr geladenes Sample"));
    stopButton.setTooltip (
        trova::tr ("Vorhören sofort beenden (z. B. bei langen Loops). Passiert auch beim Zuklappen."));
}

void SampleBrowser::applyLanguage()
{
    // Runs before the calls below, which then set the composed texts, place labels and hint in the
    // new language over whatever it did.
    trova::retranslate (*this);
    searchField.setTextToShowWhenEmpty (trova::tr ("Suchen …"), searchHint);
    ostrel::setFont (searchField, 12.0f);
    setTexts();
    refreshPlaces();
    // An info line that has not been filled yet stays empty. A filled one is written again from
    // infoFile, so an error left there by a failed preset load gives way to the line for that
    // file.
    if (infoLabel.getText().isNotEmpty())
        showInfo (infoFile);
    repaint();
}

// ---- places ----

void SampleBrowser::refreshPlaces()
{
    trova::browser::PlaceSources sources;
    sources.searchRoots = processor.getSearchRoots();
    {
        // The lock is held just long enough to copy the hidden paths. listPlaces reads the disk,
        // which can be slow, and runs after it is released.
        const auto k = std::as_const (processor).lockKit();
        sources.hidden = k->hiddenPlaces;
    }
    sources.presetFolder = TrovalinProcessor::cellPresetFolder();
    sources.volumeParents = volumeParents;

    // The two arrays run in parallel: row n of the list box is entry n of both. They have to be
    // cleared and filled together.
    placeFolders.clearQuick();
    placeLabels.clearQuick();
    for (const auto& place : trova::browser::listPlaces (sources))
    {
        placeFolders.add (place.folder);
        placeLabels.add (place.label);
    }
    // listPlaces puts every search root first and hides none, so their count marks where the other
    // places begin. With two roots, rows 0 and 1 are painted as roots and row 2 is the first
    // ordinary place.
    searchRootRows = sources.searchRoots.size();

    placesList.updateContent();
    placesList.repaint();
}

int SampleBrowser::getNumRows()
{
    return placeFolders.size();
}

void SampleBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (selectedPlace);

    const bool root = row < searchRootRows;
    // A row past the end yields an empty string here rather than reading outside the array.
    const auto label = placeLabels[row];
    g.setColour (root ? ostrel::sunYellow : ostrel::cardHi);
    ostrel::drawSymbolLine (g, label, juce::Rectangle<int> (8, 0, width - 12, height).toFloat(),
                            ostrel::font (12.0f, root ? juce::Font::bold : juce::Font::plain, label),
                            juce::Justification::centredLeft);
}

void SampleBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A right-click opens the menu without changing the shown folder.
    if (e.mods.isPopupMenu())
    {
        showPlaceMenu (row);
        return;
    }
    // Search roots are listed even when their folder is gone; for such a row setRoot returns
    // without doing anything.
    if (juce::isPositiveAndBelow (row, placeFolders.size()))
        setRoot (placeFolders[row]);
}

void SampleBrowser::backgroundClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;
    ostrel::showMenu (backgroundMenu(), ostrel::menuFor (&placesList),
                                    [safe = juce::Component::SafePointer<SampleBrowser> (this)] (int item)
                                    {
                                        // Item 0 means the menu was dismissed. The empty folder is
                                        // enough because the one item of this menu, placeShowAll,
                                        // does not use it.
                                        if (safe != nullptr && item > 0)
                                            safe->placeAction ({}, item);
                                    });
}

// Builds the menu for one row without showing it; a row outside the list gives an empty menu. The
// item ids are the ones placeAction switches on.
juce::PopupMenu SampleBrowser::placeMenu (int row) const
{
    juce::PopupMenu menu;
    if (! juce::isPositiveAndBelow (row, placeFolders.size()))
        return menu;

    const auto folder = placeFolders[row];
    bool hiddenAny = false;
    {
        // Only the yes or no is taken from the kit, so the lock is free again before the menu is
        // built and the disk is asked about the folder.
        const auto k = std::as_const (processor).lockKit();
        hiddenAny = ! k->hiddenPlaces.isEmpty();
    }

    menu.addSectionHeader (folder.getFullPathName());
    menu.addItem (placeOpen, trova::tr ("Öffnen"));
    // Greyed out for a folder that no longer exists, such as a search root on a drive that is not
    // mounted.
    menu.addItem (placeReveal, trova::tr ("Im Dateimanager zeigen"), folder.isDirectory());
    // A search root is offered for removal and any other place for hiding. Hiding a root would
    // have no effect, since listPlaces does not check roots against the hidden paths.
    menu.addSeparator();
    // Folder identity is the file system's: on Linux "Kicks" and "kicks" are two folders.
    if (processor.getSearchRoots().contains (folder))
        menu.addItem (placeRemoveRoot, trova::tr ("Aus den Sample-Ordnern entfernen"));
    else
        menu.addItem (placeHide, trova::tr ("Aus der Liste ausblenden"));
    // Shown in every row's menu but enabled only while something is hidden.
    menu.addItem (placeShowAll, trova::tr ("Ausgeblendete Orte wieder zeigen"), hiddenAny);
    return menu;
}

juce::PopupMenu SampleBrowser::backgroundMenu() const
{
    bool hiddenAny = false;
    {
        const auto k = std::as_const (processor).lockKit();
        hiddenAny = ! k->hiddenPlaces.isEmpty();
    }
    juce::PopupMenu menu;
    menu.addItem (placeShowAll, trova::tr ("Ausgeblendete Orte wieder zeigen"), hiddenAny);
    return menu;
}

void SampleBrowser::showPlaceMenu (int row)
{
    if (! juce::isPositiveAndBelow (row, placeFolders.size()))
        return;

    // The folder, not the row: the places may be rebuilt while the menu is open.
    ostrel::showMenu (placeMenu (row), ostrel::menuFor (&placesList),
                                   [safe = juce::Component::SafePointer<SampleBrowser> (this),
                                    folder = placeFolders[row]] (int item)
                                   {
                                       // The menu answers later, when the browser may already be
                                       // gone; the safe pointer is null by then.
                                       if (safe != nullptr && item > 0)
                                           safe->placeAction (folder, item);
                                   });
}

// Carries out a menu choice. Cases that change the kit here leave the switch with break and share
// the ending: save, notify, rebuild the list. Opening, revealing and showing all return early and
// skip it. A new case that edits the kit should use break as well.
void SampleBrowser::placeAction (const juce::File& folder, int item)
{
    switch (item)
    {
        case placeOpen:
            setRoot (folder);
            return;

        case placeReveal:
            if (! trova::revealFolder (folder) && onNotice != nullptr)
                onNotice (trova::tr ("Dateimanager lässt sich nicht öffnen: ") + folder.getFullPathName());
            return;

        case placeRemoveRoot:
        {
            {
                // The inner braces release the kit before the settings are saved and the listeners
                // notified at the end.
                auto k = processor.lockKit();
                // The folder may have left the roots while the menu was open; indexOf then gives
                // -1 and nothing is removed.
                const int i = k->searchRoots.indexOf (folder);
                if (i >= 0)
                    k->searchRoots.remove (i);
            }
            break;
        }

        case placeHide:
        {
            {
                auto k = processor.lockKit();
                // Stored as a full path with its letter case, which is the form listPlaces
                // compares with. Hiding the same place twice keeps one entry.
                k->hiddenPlaces.addIfNotAlreadyThere (folder.getFullPathName());
            }
            break;
        }

        case placeShowAll:
            processor.showAllPlaces();
            refreshPlaces();
            return;

        default:
            return;
    }

    processor.saveSettings();
    processor.broadcaster.sendChangeMessage();
    refreshPlaces();
}

// ---- navigation ----

void SampleBrowser::setRoot (const juce::File& folder)
{
    // Every way into a folder ends here, so a folder that has vanished since it was listed is
    // turned away in one place, and the tree and path keep what they showed.
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    // Called before currentRoot changes, and also when the folder is the one already shown.
    if (onRootChanged != nullptr)
        onRootChanged (folder);

    currentRoot = folder.getFullPathName();
    fileTree.setFolder (folder); // the folder shown already is not read again

    // The file system's root has no file name, so its full path "/" is shown instead. The tooltip
    // carries the full path in both cases.
    const auto name = folder.getFileName();
    pathLabel.setText (name.isNotEmpty() ? name : currentRoot, juce::dontSendNotification);
    pathLabel.setTooltip (currentRoot);
}

void SampleBrowser::chooseFolder()
{
    // launchAsync returns at once, so the chooser is held in a member to outlive this method while
    // the dialog is open. The dialog starts in the shown folder if that still exists.
    folderChooser = std::make_unique<juce::FileChooser> (trova::tr ("Sample-Ordner wählen"),
                                                         existingFolder (currentRoot), juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safe = juce::Component::SafePointer<SampleBrowser> (this)] (const juce::FileChooser& fc)
                                {
                                    // A cancelled dialog gives an empty File, which is no
                                    // directory, so it ends here together with the case of a
                                    // closed browser.
                                    const auto folder = fc.getResult();
                                    if (safe == nullptr || ! folder.isDirectory())
                                        return;
                                    // The places are rebuilt after this call, so the list shows
                                    // the search roots as the call leaves them.
                                    safe->processor.searchMissingIn (folder);
                                    safe->refreshPlaces();
                                    safe->setRoot (folder);
                                });
}

void SampleBrowser::showInfo (const juce::File& file)
{
    // Kept even when it is empty or missing, so that applyLanguage can compose the same line
    // again. Empty, missing and folder all lead to the general hint. The size is in units of 1024
    // bytes: 1536 bytes are 1.5 and show as 2 KB, 2560 bytes are 2.5 and also show as 2 KB, and
    // anything up to 512 bytes shows as 0 KB.
    infoFile = file;
    juce::String text;
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        text = trova::tr ("Datei markieren: sie spielt sofort in der gewählten Zelle – per Klick aufs Pad, auf der Klaviatur oder per MIDI aus der DAW.");
    else if (trova::browser::isCellPreset (file))
        text = file.getFileName()
             + trova::tr ("\nZellen-Preset – klingt gerade in der Zelle; laden mit Doppelklick oder „In Zelle laden“");
    else
        text = file.getFileName() + "\n" + juce::String ((juce::int64) std::nearbyint ((double) file.getSize() / 1024.0))
             + " KB"; // nearbyint: halves to even
    infoLabel.setText (text, juce::dontSendNotification);
}

// ---- preview and loading ----

void SampleBrowser::refresh()
{
    // Copies the kit's four flags under the lock and touches the buttons only after it is
    // released. The button states are set without notification, so this cannot trigger the click
    // handlers that write to the kit.
    bool playOnSelect = true, loop = false, inContext = true, withParams = true;
    {
        const auto k = std::as_const (processor).lockKit();
        playOnSelect = k->playOnSelect;
        loop = k->previewLoop;
        inContext = k->previewInContext;
        withParams = k->previewWithCellParams;
    }
    playOnSelectToggle.setToggleState (playOnSelect, juce::dontSendNotification);
    loopToggle.setToggleState (loop, juce::dontSendNotification);
    inCellToggle.setToggleState (inContext, juce::dontSendNotification);
    withParamsButton.setToggleState (withParams, juce::dontSendNotification);
    rawButton.setToggleState (! withParams, juce::dontSendNotification);
    // These three act on a preview inside the cell, so they are disabled while files are played on
    // their own.
    withParamsButton.setEnabled (inContext);
    rawButton.setEnabled (inContext);
    backButton.setEnabled (inContext);
}

void SampleBrowser::setLoop (bool on)
{
    {
        auto k = processor.lockKit();
        // An unchanged value ends here, with no save and no publish.
        if (k->previewLoop == on)
            return;
        // The new value has to be in the kit before publish runs below, and the braces free the
        // lock before that.
        k->previewLoop = on;
    }
    processor.saveSettings();
    processor.publish(); // an in-cell preview loops, or stops looping
    if (! on)
        processor.clearAuditionLoop(); // a looping plain preview ends with its pass
}

void SampleBrowser::setInCell (bool on)
{
    {
        auto k = processor.lockKit();
        k->previewInContext = on;
    }
    // Switching off ends a running preview; switching on leaves the preview alone. refresh at the
    // end enables or disables the buttons that depend on this setting.
    if (! on)
        processor.clearPreview();
    processor.saveSettings();
    processor.broadcaster.sendChangeMessage();
    refresh();
}

void SampleBrowser::setWithParams (bool on)
{
    {
        auto k = processor.lockKit();
        k->previewWithCellParams = on;
    }
    // Comes after the locked block, so the flag is already in the kit when it is published.
    processor.publish();
    processor.broadcaster.sendChangeMessage();
    refresh();
}

void SampleBrowser::discardPreview()
{
    processor.clearPreview();
    fileTree.deselectAllFiles();
    // Forgotten so that a click on the same file starts it again; selectionChanged would otherwise
    // take it for the file already playing and return.
    lastPreviewed = juce::File();
    // An empty file brings the general hint back.
    showInfo ({});
}

void SampleBrowser::selectionChanged()
{
    // Only the first selected file is described and previewed, however many are marked.
    const auto file = fileTree.getFirstSelectedFile();
    showInfo (file);

    // A selection grown or shrunk behind the same first file (Shift, Ctrl) goes on playing it.
    if (file == lastPreviewed && file != juce::File())
        return;
    // Remembered for folders and other files that cannot be previewed too. Going from a.wav to a
    // folder and back therefore plays a.wav again.
    lastPreviewed = file;

    // An audio file must exist on disk, while a preset is recognised by its extension alone. For
    // anything else setPreview is not called. The playOnSelect flag is not consulted here: the
    // processor gets the cell and file either way.
    const bool previewable = (file.existsAsFile() && trova::hasAudioExtension (file)) || trova::browser::isCellPreset (file);
    if (previewable && currentCell != nullptr)
        processor.setPreview (currentCell(), file);
}

void SampleBrowser::fileDoubleClicked (const juce::File& file)
{
    if (file.isDirectory())
        return; // the tree opens or closes it
    // A preset is loaded from the clicked file itself. Audio goes through loadSelection, so a
    // double-click within a multiple selection loads all of its audio files.
    if (trova::browser::isCellPreset (file) && currentCell != nullptr)
    {
        loadPresetIntoSelectedCells (file);
        return;
    }
    loadSelection();
}

void SampleBrowser::loadSelection()
{
    if (currentCell == nullptr)
        return;

    // Folders, vanished files and presets are dropped from the audio list. A selection of a.wav, a
    // folder and b.wav leaves two files, which go to loadSamples with the current cell. A preset
    // is considered only when no audio is left, and only if it is the first selected item.
    const auto selected = fileTree.getSelectedFiles();
    juce::Array<juce::File> audio;
    for (const auto& f : selected)
        if (f.existsAsFile() && trova::hasAudioExtension (f))
            audio.add (f);

    if (audio.size() == 1)
    {
        // Each branch ends the preview before it loads, so the load does not start with a preview
        // still set.
        processor.clearPreview();
        processor.loadSample (currentCell(), audio.getFirst());
    }
    else if (audio.size() > 1)
    {
        processor.clearPreview();
        processor.loadSamples (currentCell(), audio);
    }
    else if (! selected.isEmpty() && trova::browser::isCellPreset (selected.getFirst()))
    {
        processor.clearPreview();
        loadPresetIntoSelectedCells (selected.getFirst());
    }
}

void SampleBrowser::loadPresetIntoSelectedCells (const juce::File& preset)
{
    // The selectedCells callback takes precedence, and the current cell stands in when it is not
    // set. The list can be empty; it is passed on as it is, and loadCellPreset decides the
    // outcome.
    std::vector<int> cells;
    if (selectedCells != nullptr)
        cells = selectedCells();
    else if (currentCell != nullptr)
        cells = { currentCell() };

    juce::String error;
    // The error takes the place of the file's line and stays until showInfo next writes the label.
    if (! processor.loadCellPreset (cells, preset, error))
        infoLabel.setText (error, juce::dontSendNotification); // empty for an empty selection
}

// ---- drags ----

juce::StringArray SampleBrowser::getSelectedPaths() const
{
    // Full paths of everything selected, folders included, with no filter for audio files.
    juce::StringArray paths;
    for (const auto& f : fileTree.getSelectedFiles())
        paths.add (f.getFullPathName());
    return paths;
}

bool SampleBrowser::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // One folder among the dragged paths is enough to accept the drag. Plain files in it are
    // passed over on the drop.
    for (const auto& p : paths)
        if (existingFolder (p) != juce::File())
            return true;
    return false;
}

void SampleBrowser::fileDragEnter (const juce::StringArray&, int, int)
{
    folderDragOver = true;
    repaint();
}

void SampleBrowser::fileDragExit (const juce::StringArray&)
{
    folderDragOver = false;
    repaint();
}

void SampleBrowser::filesDropped (const juce::StringArray& paths, int, int)
{
    // A drop takes the place of fileDragExit, so the highlight has to be switched off here as
    // well.
    folderDragOver = false;

    // Every dropped folder becomes a search root, but only the first is opened. Dropping a.wav,
    // Kicks and Snares adds the two folders and shows Kicks.
    juce::File first;
    for (const auto& p : paths)
    {
        const auto folder = existingFolder (p);
        if (folder == juce::File())
            continue;
        {
            // Locked for each folder separately and released before the settings are saved. A
            // folder that is already a root is not added again, though it can still be the one
            // shown.
            auto k = processor.lockKit();
            k->searchRoots.addIfNotAlreadyThere (folder); // the same folder as a file is: letter case counts
        }
        processor.saveSettings();
        processor.broadcaster.sendChangeMessage();
        if (first == juce::File())
            first = folder;
    }

    // Rebuilt once after the loop, when all new roots are in the kit.
    refreshPlaces();
    if (first != juce::File())
        setRoot (first);
    repaint();
}

// ---- component ----

void SampleBrowser::visibilityChanged()
{
    // Showing the browser reads the places again, which picks up drives mounted or removed while
    // it was hidden. Hiding it ends the preview, since its stop button is then out of reach.
    if (isVisible())
        refreshPlaces();
    else
        processor.clearPreview();
}

void SampleBrowser::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight(), w = (float) getWidth();
    g.setGradientFill (juce::ColourGradient::vertical (ostrel::navyMid, 0.0f, ostrel::navyDeep, h));
    g.fillAll();

    // While folders are dragged over, an orange frame replaces the thin dividing line at the right
    // edge.
    if (folderDragOver)
    {
        g.setColour (ostrel::sunOrange);
        g.drawRect (getLocalBounds().toFloat().reduced (1.0f), 2.5f);
    }
    else
    {
        g.setColour (ostrel::cardLine2);
        g.fillRect (getWidth() - 1, 0, 1, getHeight());
    }

    // Drawn last, so the coloured strip also covers the top side of the drag frame.
    g.setGradientFill (juce::ColourGradient::horizontal (ostrel::sunYellow, 0.0f, ostrel::sunOrange, w));
    g.fillRect (0, 0, getWidth(), 3);
}

void SampleBrowser::resized()
{
    // Rows are cut from the top and a fixed block from the bottom, and the tree takes what is
    // left. The margins use 18 pixels, the upper rows 268 and the block 240, so a browser 800 high
    // gives the tree 274. At 526 or less the tree has no height.
    auto area = getLocalBounds().withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (10).withTrimmedBottom (8);
    const int w = area.getWidth();

    auto header = area.removeFromTop (26);
    collapseButton.setBounds (header.removeFromRight (34).reduced (0, 1));
    titleLabel.setBounds (header);
    area.removeFromTop (6);
    placesList.setBounds (area.removeFromTop (134));
    area.removeFromTop (4);
    addFolderButton.setBounds (area.removeFromTop (26));
    area.removeFromTop (10);
    auto pathRow = area.removeFromTop (26);
    upButton.setBounds (pathRow.removeFromLeft (30).reduced (0, 1));
    pathRow.removeFromLeft (4);
    pathLabel.setBounds (pathRow);
    area.removeFromTop (4);
    searchField.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);

    // The heights and gaps cut from this block below add up to exactly 240. Making a row taller
    // needs the same amount added here, or the last row of buttons is squeezed.
    auto block = area.removeFromBottom (240);
    fileTree.setBounds (area);

    block.removeFromTop (8);
    previewLabel.setBounds (block.removeFromTop (20));
    // Four lines: the hint and a preset's line need them in French and Russian, and at the
    // narrowest width in every language. The block's last pixels were spare.
    infoLabel.setBounds (block.removeFromTop (52));
    auto loopRow = block.removeFromTop (26);
    loopToggle.setBounds (loopRow.removeFromRight (70));
    playOnSelectToggle.setBounds (loopRow);
    inCellToggle.setBounds (block.removeFromTop (26));
    block.removeFromTop (6);
    auto switchRow = block.removeFromTop (28);
    // Three fifths go to the longer caption: with w at 280 the buttons are 168 and 112 wide.
    withParamsButton.setBounds (switchRow.removeFromLeft (3 * w / 5));
    rawButton.setBounds (switchRow);
    block.removeFromTop (8);
    loadButton.setBounds (block.removeFromTop (30));
    block.removeFromTop (6);
    auto endRow = block.removeFromTop (30);
    // Half the width less 3, with a gap of 6, makes both buttons equal: 137 each at 280. An odd
    // width gives the extra pixel to the stop button.
    backButton.setBounds (endRow.removeFromLeft (w / 2 - 3));
    endRow.removeFromLeft (6);
    stopButton.setBounds (endRow);
}

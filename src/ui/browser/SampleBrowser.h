#pragma once

#include "ui/browser/BrowserTree.h"
#include "ui/look/SymbolText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TrovalinProcessor;

/** The side panel in which the user finds samples and cell presets on disk, hears them and loads
    them into cells: the places (sample folders, cell presets, user folders, volumes) with their
    menus, the tree of one folder at a time filtered by the search words, the info line, and the
    preview block. Folders are read on the thread "Trovalin Browser"; everything else runs on the
    message thread.

    The editor owns one, wires the callbacks and calls `refresh` with its other views, and
    `applyLanguage` after it has re-translated its tree. Drags out of the tree carry only the
    description `dragDescription`; a drop target asks `getSelectedPaths` for the paths. Folders
    dropped from the file manager become sample folders. */
class SampleBrowser : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::FileBrowserListener,
                      private juce::ListBoxModel
{
public:
    /** The description of every drag out of the tree. */
    static const juce::String dragDescription; // "trovalin-browser"

    explicit SampleBrowser (TrovalinProcessor& processor);
    ~SampleBrowser() override;

    // --- callbacks the owner sets (each unset one is skipped) ---
    std::function<int()> currentCell;                        // the focused cell, 0..127
    std::function<std::vector<int>()> selectedCells;         // the grid's selection
    std::function<void()> onCollapse;                        // "«": hide the browser
    std::function<void (const juce::File&)> onRootChanged;   // the tree shows a new folder
    std::function<void (const juce::String&)> onNotice;      // a short message for the status line

    // --- places, tree, info ---
    /** Rebuilds the places from the processor's state (and the disk). */
    void refreshPlaces();
    /** Shows an existing folder in the tree; anything else is ignored. */
    void setRoot (const juce::File& folder);
    /** The info line for a file (the usage hint for none, a folder or a missing file). */
    void showInfo (const juce::File& file);
    juce::String getCurrentRoot() const { return currentRoot; }

    /** The places' folders and labels, one per row. */
    const juce::Array<juce::File>& getPlaceFolders() const noexcept { return placeFolders; }
    const juce::StringArray& getPlaceLabels() const noexcept { return placeLabels; }
    int getNumRows() override;

    /** The items of the place menu and of the background menu. */
    enum PlaceItem
    {
        placeOpen = 1,
        placeReveal,
        placeRemoveRoot,
        placeHide,
        placeShowAll
    };
    /** The menu of place row `row` (empty for a row out of range) and of the empty list. */
    juce::PopupMenu placeMenu (int row) const;
    juce::PopupMenu backgroundMenu() const;
    /** What a menu item does for a place's folder. */
    void placeAction (const juce::File& folder, int item);

    // --- preview and loading ---
    /** Copies the processor's preview flags into the controls (no notifications). */
    void refresh();
    /** Loads the selection: audio files into the focused cell on, or a cell preset into the
        selected cells. */
    void loadSelection();

    // --- drags ---
    /** The selected items' full paths in tree order; folders included, nothing checked. */
    juce::StringArray getSelectedPaths() const;
    bool isFolderDragOver() const noexcept { return folderDragOver; }

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray& paths, int x, int y) override;
    void fileDragExit (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    /** After the owner re-translated its component tree: the texts composed here, the search
        field's hint and font, the places and the info line in the new language. */
    void applyLanguage();

    /** The folders in which mounted volumes appear (defaultVolumeParents); used at the next
        `refreshPlaces`. */
    juce::Array<juce::File> volumeParents;

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // FileBrowserListener, called by the tree.
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override {}

    // ListBoxModel
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void backgroundClicked (const juce::MouseEvent& e) override;

    void showPlaceMenu (int row);
    void chooseFolder();
    void loadPresetIntoSelectedCells (const juce::File& preset);
    void setInCell (bool on);
    void setLoop (bool on);
    void setWithParams (bool on);
    void discardPreview();
    void setTexts(); // the composed texts and every tooltip

    TrovalinProcessor& processor;

    // The thread exists before the tree that reads folders on it, and is stopped before it goes.
    juce::TimeSliceThread browserThread { "Trovalin Browser" };

public:
    // --- the controls (public for the owner's layout checks and the tests) ---
    BrowserTree fileTree { browserThread };
    juce::ListBox placesList;
    /** The info line: wrapped over its height in the smallest interface font, so four lines of
        Latin text or three of Chinese or Japanese fit where the label font would give three or two. */
    struct InfoLine : juce::Label
    {
        void paint (juce::Graphics& g) override;
    };
    juce::Label titleLabel, pathLabel;
    InfoLine infoLabel;
    juce::Label previewLabel;
    juce::ToggleButton playOnSelectToggle, inCellToggle, loopToggle;
    juce::TextButton withParamsButton, rawButton, upButton, addFolderButton, loadButton;
    ostrel::SymbolTextButton stopButton, backButton;
    juce::TextButton collapseButton;

    /** The search field; Escape empties it at once. */
    struct SearchField : juce::TextEditor
    {
        std::function<void()> onEscape;
        bool keyPressed (const juce::KeyPress& key) override;
    };
    SearchField searchField;

private:
    juce::Array<juce::File> placeFolders;
    juce::StringArray placeLabels;
    int searchRootRows = 0; // the first rows are the search roots
    juce::String currentRoot;
    juce::File infoFile;     // the file the info line is about (for a change of language)
    juce::File lastPreviewed; // the first selected file when it was last previewed
    bool folderDragOver = false;
    std::unique_ptr<juce::FileChooser> folderChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBrowser)
};

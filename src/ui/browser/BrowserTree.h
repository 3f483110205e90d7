#pragma once

#include "ui/browser/FolderScan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The browser's folder tree: the shown folder's sub-folders and the files the search words let
    through, each opened sub-folder listed the same way. Folders are read and filtered on the
    browser thread (FolderScan.h); the tree takes each finished listing on the message thread and
    changes only the rows that came or went, so selection and opened folders stay put while a
    folder is still being read or the words change.

    Every item carries the same drag description, which names the source and carries no paths.
    Clicks and double-clicks go to `listener` at once; a selection change goes to it once the
    message loop comes round, however many rows it flipped (a Shift range flips many).
    Message thread only. */
class BrowserTree : public juce::TreeView, private juce::AsyncUpdater
{
public:
    static constexpr int rowHeight = 22;

    explicit BrowserTree (juce::TimeSliceThread& thread);
    ~BrowserTree() override;

    /** Receives selectionChanged, fileClicked and fileDoubleClicked. */
    juce::FileBrowserListener* listener = nullptr;
    /** What every item gives as its drag-source description. */
    juce::String dragDescription;

    /** Shows `folder` (anew, unless it is the folder shown already). */
    void setFolder (const juce::File& folder);
    juce::File getFolder() const;
    /** Filters everything shown with the words of `fieldText` (trimmed, split at spaces). */
    void setWords (const juce::String& fieldText);
    juce::String getWordsText() const;

    /** The selected items' files in tree order (an item's file is its full path). */
    juce::Array<juce::File> getSelectedFiles() const;
    /** The first of them; the default File when nothing is selected. */
    juce::File getFirstSelectedFile() const;
    void deselectAllFiles();
    /** The item of `file`, among the items there now; null when there is none. */
    juce::TreeViewItem* findItem (const juce::File& file) const;

    /** Puts listings the thread has finished into the tree for at most about `budgetMs`
        milliseconds; true when more are waiting. The tree calls it on its own when listings
        arrive; measurements call it to time the steps. */
    bool takeListings (double budgetMs);
    /** Every shown folder read, filtered with the words of now, and in the tree; the rows no
        longer shown freed. */
    bool isUpToDate() const;
    /** Takes listings until the tree is up to date or `timeoutMs` passed, then lays the rows
        out at once. For tests and still pictures, which do not run the message loop. */
    bool waitUntilUpToDate (int timeoutMs);
    /** Tells `listener` now of a selection change still waiting for the message loop. For tests
        and still pictures, which do not run it. */
    void deliverSelectionChange() { selectionNotice.handleUpdateNowIfNeeded(); }

    // The framework's tree takes every drag it is asked about. This one takes none, so a folder
    // from the file manager dropped over it reaches the browser, and a row dropped back onto it
    // goes nowhere.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }

private:
    class Item;
    friend class Item;

    void handleAsyncUpdate() override;
    void opened (Item& item);
    void forget (Item& item) noexcept;
    void apply (Item& parent, const trova::browser::Listing& listing);
    void bury (std::unique_ptr<Item> item);
    bool freeBuried (double untilMs);

    struct SelectionNotice : juce::AsyncUpdater
    {
        explicit SelectionNotice (BrowserTree& t) : tree (t) {}
        void handleAsyncUpdate() override
        {
            if (tree.listener != nullptr)
                tree.listener->selectionChanged();
        }
        BrowserTree& tree;
    };

    trova::browser::Scanner scanner;
    std::shared_ptr<const trova::browser::Words> words;
    std::unique_ptr<Item> root;
    std::vector<Item*> listed; // items with a folder list, the root first
    // Rows taken out of the tree, freed a few at a time: tens of thousands at once would hold up
    // the message thread.
    std::vector<std::unique_ptr<Item>> buried;
    SelectionNotice selectionNotice { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserTree)
};

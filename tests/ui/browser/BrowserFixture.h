#pragma once

// Shared by the browser's tests: a browser on a processor of its own, sample files on disk, the
// tree waited for, and the processor's pending messages delivered.
#include "processor/ProcessorFixture.h"
#include "support/AudioFixtures.h"
#include "support/TempDir.h"
#include "ui/UiFixture.h"
#include "ui/browser/SampleBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace trova::test
{

/** A short mono WAV (different lengths give different contents). */
inline juce::File sampleFile (const juce::File& file, int frames = 2400)
{
    EXPECT_TRUE (writeWav (file, toneBuffer (1, frames, 48000.0), 48000.0)) << file.getFullPathName();
    return file;
}

inline juce::File textFile (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

/** A left click on a button, as the mouse gives it (a disabled button ignores it). */
inline void click (juce::Button& b)
{
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    juce::Component& c = b; // the button's own handlers are protected; a component's are not
    c.mouseDown (mouseAt (b, centre, juce::ModifierKeys::leftButtonModifier, centre));
    c.mouseUp (mouseAt (b, centre, juce::ModifierKeys(), centre));
}

/** The names of the tree's rows below `parent`, in order, as shown. */
inline juce::StringArray rowNames (const juce::TreeViewItem& parent)
{
    juce::StringArray names;
    for (int i = 0; i < parent.getNumSubItems(); ++i)
        names.add (juce::File (parent.getSubItem (i)->getUniqueName()).getFileName());
    return names;
}

inline juce::StringArray rowNames (BrowserTree& tree)
{
    auto* root = tree.getRootItem();
    return root != nullptr ? rowNames (*root) : juce::StringArray();
}

/** A processor with nothing of earlier tests in its folder lists, and a browser on it, sized as
    the editor docks it, with the callbacks an editor would set. */
struct BrowserRig
{
    BrowserRig()
    {
        {
            auto k = processor.lockKit();
            k->searchRoots.clear();
            k->hiddenPlaces.clear();
            k->ui.browserFolder = {};
            k->previewInContext = true; // whatever earlier tests left in the settings file
            k->previewLoop = false;
        }
        browser = std::make_unique<SampleBrowser> (processor);
        browser->setSize (340, 720);
        browser->currentCell = [this] { return focus; };
        browser->selectedCells = [this] { return selection; };
        browser->onNotice = [this] (const juce::String& text) { notices.add (text); };
    }

    ~BrowserRig()
    {
        browser.reset();
        drainAll (processor);
    }

    /** Shows `folder` and waits until it is listed. */
    void show (const juce::File& folder)
    {
        browser->setRoot (folder);
        ASSERT_TRUE (browser->fileTree.waitUntilUpToDate (10000));
    }

    /** Selects the row of `file` as a plain click does (the others deselected), and lets the
        browser hear of it as the message loop would. */
    void select (const juce::File& file, bool deselectOthers = true)
    {
        auto* item = browser->fileTree.findItem (file);
        ASSERT_NE (item, nullptr) << file.getFullPathName();
        item->setSelected (true, deselectOthers);
        browser->fileTree.deliverSelectionChange();
    }

    void pressKey (int keyCode)
    {
        browser->fileTree.keyPressed (juce::KeyPress (keyCode));
        browser->fileTree.deliverSelectionChange();
    }

    TrovalinProcessor processor;
    std::unique_ptr<SampleBrowser> browser;
    int focus = 0;
    std::vector<int> selection { 0 };
    juce::StringArray notices;
};

} // namespace trova::test

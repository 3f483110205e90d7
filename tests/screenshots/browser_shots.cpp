// The sample browser as the editor docks it: places with sample folders, presets, user folders and
// a volume; a folder with an opened sub-folder and a selected file; a search; the folder-drop
// frame; the preview block with the in-cell preview off; and the narrowest width the editor gives.
#include "screenshots/Screenshots.h"

#include "processor/TrovalinProcessor.h"
#include "ui/browser/SampleBrowser.h"

namespace
{
using trova::shots::Context;

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// A small library in the run's temporary home, made once: names in several scripts, a preset,
// a text file the browser never lists.
juce::File library()
{
    const auto root = home().getChildFile ("Samples");
    if (root.isDirectory())
        return root;

    struct Item
    {
        const char* path;
        int bytes;
    };
    const Item items[] = {
        { "Drums/808_Kick_02.wav", 96'000 },  { "Drums/Clap Big Room.wav", 210'000 },
        { "Drums/HiHat Open.aif", 64'500 },   { "Drums/Bass Stab.trovazelle", 3'200 },
        { "Drums/鼓 Loop 01.wav", 1'400'000 }, { "Drums/Бочка 01.wav", 88'000 },
        { "Drums/Kicks/Kick Deep 01.wav", 120'000 }, { "Drums/Kicks/Kick Deep 02.wav", 121'000 },
        { "Drums/Kicks/Kick 808 Long Tail With A Very Long Name.wav", 640'000 },
        { "Drums/Snares/Snare Tight.wav", 70'000 }, { "Drums/Loops/Break 120.wav", 2'000'000 },
        { "Drums/notes.txt", 10 }, { "Field Recordings/Rain.flac", 5'000'000 },
    };
    for (const auto& item : items)
    {
        const auto file = root.getChildFile (juce::String::fromUTF8 (item.path));
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock data ((size_t) item.bytes, true);
        file.replaceWithData (data.getData(), data.getSize());
    }
    TrovalinProcessor::cellPresetFolder().createDirectory();
    home().getChildFile ("media/USB Stick").createDirectory();
    return root;
}

struct Setup
{
    bool inCell = true;
    juce::String words;
    bool dragOver = false;
    bool selectPreset = false;
    int width = 340;
};

std::unique_ptr<juce::Component> makeBrowser (Context& c, const Setup& s)
{
    const auto lib = library();
    auto& p = c.processor();
    {
        auto k = p.lockKit();
        k->searchRoots = { lib.getChildFile ("Drums"), lib.getChildFile ("Field Recordings") };
        k->hiddenPlaces.clear();
        k->previewInContext = s.inCell;
        k->previewLoop = false;
        k->playOnSelect = true;
        k->previewWithCellParams = true;
        k->ui.browserFolder = lib.getChildFile ("Drums").getFullPathName();
    }

    auto b = std::make_unique<SampleBrowser> (p);
    b->setSize (s.width, 720); // before the rows are laid out, which the tree does for its size
    b->volumeParents = { home().getChildFile ("media") };
    b->refreshPlaces();
    b->fileTree.waitUntilUpToDate (5000);

    if (auto* kicks = b->fileTree.findItem (lib.getChildFile ("Drums/Kicks")))
        kicks->setOpen (true);
    if (s.words.isNotEmpty())
    {
        b->searchField.setText (s.words, false);
        b->searchField.onTextChange();
    }
    b->fileTree.waitUntilUpToDate (5000);

    // No focused cell: the selection shows its info line and previews nothing.
    const auto selected = lib.getChildFile (s.selectPreset ? "Drums/Bass Stab.trovazelle" : "Drums/808_Kick_02.wav");
    if (auto* item = b->fileTree.findItem (selected))
        item->setSelected (true, true);
    b->fileTree.deliverSelectionChange();
    b->placesList.selectRow (0);

    if (s.dragOver)
        b->fileDragEnter ({ lib.getFullPathName() }, 10, 10);
    return b;
}

const trova::shots::Register places ("browser.places", 340, 720, [] (Context& c) { return makeBrowser (c, {}); });
const trova::shots::Register search ("browser.search", 340, 720,
                                     [] (Context& c) { return makeBrowser (c, { true, "kick 0", false, false }); });
const trova::shots::Register drop ("browser.folder-drop", 340, 720,
                                   [] (Context& c) { return makeBrowser (c, { true, {}, true, false }); });
const trova::shots::Register raw ("browser.preview-alone", 340, 720,
                                  [] (Context& c) { return makeBrowser (c, { false, {}, false, true }); });
const trova::shots::Register narrow ("browser.narrow", 260, 720, [] (Context& c)
{
    auto b = makeBrowser (c, { true, {}, false, false, 260 });
    if (auto* sb = dynamic_cast<SampleBrowser*> (b.get()))
    {
        sb->fileTree.deselectAllFiles();
        sb->showInfo ({}); // the longest line the block shows: the usage hint
        const int last = sb->getNumRows() - 1; // the volume at the end of the places
        sb->placesList.selectRow (last);
        sb->placesList.scrollToEnsureRowIsOnscreen (last);
    }
    return b;
});

} // namespace

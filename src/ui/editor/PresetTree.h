#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace trova::presets
{

/** How much of a folder the preset tree reads at most. The preset folder may be any folder (the
    home folder, "/"), and the tree is read on the message thread at every opening of the menu. */
struct Limits
{
    int maxFolders = 2000; // folders whose listing is read, the preset folder included
    int maxPresets = 5000; // presets listed
    int maxDepth = 4;      // folder levels below the preset folder whose presets are listed
};

/** The cell presets under a folder as menu items: each subfolder that holds presets (itself or
    further down) as a submenu, sorted by name without regard to case, before the folder's own
    presets, each named after its file without extension. Folders ending in " Samples" (the
    sample copies written beside presets) are left out. */
struct Tree
{
    juce::PopupMenu menu;
    juce::Array<juce::File> files; // the item with id firstId + i loads files[i]
    int foldersRead = 0;
    bool cut = false;              // a limit was reached: not everything is listed
};

/** Reads the tree of `folder` (none when it is not a folder), giving its items ids from
    `firstId` on. Symbolic links are followed; the depth limit ends loops. Message thread. */
Tree buildTree (const juce::File& folder, int firstId, const Limits& limits = {});

/** True for a cell preset's file name (".trovazelle" in any letter case). */
bool isPresetFileName (const juce::String& name);

} // namespace trova::presets

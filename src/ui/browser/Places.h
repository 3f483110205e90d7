#pragma once

// The browser's list of places: the user's sample folders, the cell-preset folder, the usual user
// folders and the mounted volumes. Built from what it is given, so it can be tested without the
// machine's own folders.
#include <juce_core/juce_core.h>

#include <vector>

namespace trova::browser
{

struct Place
{
    juce::File folder;
    juce::String label;
    bool searchRoot = false;
};

struct PlaceSources
{
    juce::Array<juce::File> searchRoots;
    juce::StringArray hidden;         // full paths, compared exactly
    juce::File presetFolder;          // listed when it exists
    juce::Array<juce::File> volumeParents; // the folders whose sub-folders are mounted volumes
};

/** The places in the order the browser lists them: every search root (never hidden, listed
    whether or not it exists), then those of cell presets (if the folder exists), home, desktop,
    music, documents, downloads (if it exists) and the volumes, each unless hidden. Nothing is
    merged: a search root that is also the music folder is listed twice. Reads the disk. */
std::vector<Place> listPlaces (const PlaceSources& sources);

/** The downloads folder: XDG_DOWNLOAD_DIR of ~/.config/user-dirs.dirs when it is set there (the
    file the framework reads for the other user folders), else "Downloads" in the home folder.
    Whether it exists is not checked. */
juce::File downloadsFolder();

/** Where removable and mounted drives appear: /media/<user>, /run/media/<user> and /mnt. */
juce::Array<juce::File> defaultVolumeParents();

/** The folders directly inside the volume parents that exist, hidden ones included, each
    parent's in natural order of their names. */
juce::Array<juce::File> listVolumes (const juce::Array<juce::File>& parents);

} // namespace trova::browser

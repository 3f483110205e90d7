/*
 * Finds the folders a sample browser can offer as starting points and turns them into one labelled
 * list. listPlaces is the entry point: it takes the search roots, hidden paths and volume parents
 * from its caller, looks up the user folders itself, and calls downloadsFolder and listVolumes for
 * the rest. defaultVolumeParents supplies the usual Linux mount folders for a caller to pass in.
 * No state is kept between calls, so a drive mounted later appears at the next call.
 */
#include "ui/browser/Places.h"

#include "i18n/I18n.h"

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace trova::browser
{

namespace
{
juce::String userName()
{
    // getpwuid returns null when the user id has no account entry, and then the logon name stands
    // in.
    if (const auto* pw = getpwuid (getuid()); pw != nullptr && pw->pw_name != nullptr)
        return juce::String::fromUTF8 (pw->pw_name);
    return juce::SystemStats::getLogonName();
}
} // namespace

juce::File downloadsFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // A missing or unreadable file leaves the array empty, so the loop is skipped and the fallback
    // at the end applies.
    juce::StringArray lines;
    home.getChildFile (".config/user-dirs.dirs").readLines (lines);
    for (const auto& raw : lines)
    {
        const auto line = raw.trim();
        if (line.startsWithChar ('#') || ! line.containsChar ('='))
            continue;
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() != "XDG_DOWNLOAD_DIR")
            continue;

        // XDG_DOWNLOAD_DIR="$HOME/Downloads": a quoted path, relative to $HOME or absolute.
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted()
                               .replace ("${HOME}", home.getFullPathName())
                               .replace ("$HOME", home.getFullPathName());
        // An entry counts only when it names an existing folder; otherwise the search goes on with
        // the later lines. With the home folder /home/u, "$HOME/Load" becomes /home/u/Load.
        if (juce::File::isAbsolutePath (value) && juce::File (value).isDirectory())
            return juce::File (value);
    }
    return home.getChildFile ("Downloads");
}

juce::Array<juce::File> defaultVolumeParents()
{
    const auto user = userName();
    juce::Array<juce::File> parents;
    // With an empty name the child would be /media itself, and its sub-folders would pass for
    // volumes. A slash in the name would lead to a different folder level.
    if (user.isNotEmpty() && ! user.containsChar ('/'))
    {
        parents.add (juce::File ("/media").getChildFile (user));
        parents.add (juce::File ("/run/media").getChildFile (user));
    }
    parents.add (juce::File ("/mnt"));
    return parents;
}

juce::Array<juce::File> listVolumes (const juce::Array<juce::File>& parents)
{
    juce::Array<juce::File> volumes;
    for (const auto& parent : parents)
    {
        if (! parent.isDirectory())
            continue;
        auto inside = parent.findChildFiles (juce::File::findDirectories, false, "*",
                                             juce::File::FollowSymlinks::no);
        // Natural order puts "Disk 2" before "Disk 10". Sorting happens per parent, so the volumes
        // of one parent stay together.
        std::sort (inside.begin(), inside.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
        volumes.addArray (inside);
    }
    return volumes;
}

std::vector<Place> listPlaces (const PlaceSources& s)
{
    std::vector<Place> places;

    for (const auto& root : s.searchRoots)
        places.push_back ({ root, trova::tr ("♪ ") + root.getFileName(), true });

    auto add = [&] (const juce::File& folder, const juce::String& label)
    {
        // The hidden test sits in this helper, and the search roots above are pushed without it.
        if (! s.hidden.contains (folder.getFullPathName())) // exact: StringArray::contains is
            places.push_back ({ folder, label, false });
    };

    if (s.presetFolder.isDirectory())
        add (s.presetFolder, trova::tr ("Zellen-Presets"));
    add (juce::File::getSpecialLocation (juce::File::userHomeDirectory), trova::tr ("Benutzerordner"));
    add (juce::File::getSpecialLocation (juce::File::userDesktopDirectory), trova::tr ("Schreibtisch"));
    add (juce::File::getSpecialLocation (juce::File::userMusicDirectory), trova::tr ("Musik"));
    add (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), trova::tr ("Dokumente"));
    if (const auto downloads = downloadsFolder(); downloads.isDirectory())
        add (downloads, "Downloads"); // the same word in every language the program speaks
    for (const auto& volume : listVolumes (s.volumeParents))
        add (volume, trova::tr ("⏏ ") + volume.getFileName());

    return places;
}

} // namespace trova::browser

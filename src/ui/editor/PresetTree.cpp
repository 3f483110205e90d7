/*
 * Turns a folder on disk into a nested popup menu plus the flat file array its item ids point
 * into. `buildTree` checks the root and trims its path, `list` reads one directory into sorted
 * names, and `Walk::fill` recurses depth first, adding subfolders before the presets beside them.
 * The whole walk shares one `Tree`, so ids keep counting across submenus, and the folder and
 * preset limits apply to the walk as a whole, not to one folder.
 */
#include "ui/editor/PresetTree.h"

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace trova::presets
{

bool isPresetFileName (const juce::String& name)
{
    // The suffix has 11 characters, so a file called just ".trovazelle" is refused; its menu item
    // would have an empty name.
    return name.endsWithIgnoreCase (".trovazelle") && name.length() > 11;
}

namespace
{
struct Listing
{
    std::vector<juce::String> folders, presets; // names
};

// One folder's entries, read as the directory gives them: the entry type comes with the name,
// so only links and file systems that do not report it cost a stat (the framework's iterator
// stats every entry, which is what makes a home folder slow).
Listing list (const std::string& path)
{
    Listing out;
    DIR* dir = opendir (path.c_str());
    // A folder that cannot be opened reads as empty, and the walk goes on with its siblings.
    if (dir == nullptr)
        return out;

    while (const dirent* e = readdir (dir))
    {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;

        bool isFolder = e->d_type == DT_DIR;
        bool isFile = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
        {
            struct stat st {};
            if (stat ((path + "/" + name).c_str(), &st) != 0)
                continue; // a dangling link
            isFolder = S_ISDIR (st.st_mode);
            isFile = S_ISREG (st.st_mode);
        }

        if (isFolder)
            out.folders.push_back (juce::String::fromUTF8 (name));
        else if (isFile)
        {
            auto n = juce::String::fromUTF8 (name);
            if (isPresetFileName (n))
                out.presets.push_back (std::move (n));
        }
    }
    closedir (dir);

    const auto byName = [] (const juce::String& a, const juce::String& b)
    {
        const int c = a.compareIgnoreCase (b);
        // Names that differ only in case, such as "Kick" and "kick", fall back to the exact
        // comparison, so their order does not depend on the directory's.
        return c != 0 ? c < 0 : a < b;
    };
    std::sort (out.folders.begin(), out.folders.end(), byName);
    std::sort (out.presets.begin(), out.presets.end(), byName);
    return out;
}

std::string join (const std::string& folder, const juce::String& name)
{
    return (folder == "/" ? folder : folder + "/") + name.toStdString();
}

struct Walk
{
    const Limits& limits;
    const int firstId;
    Tree& tree;

    void fill (juce::PopupMenu& menu, const std::string& path, int depth)
    {
        ++tree.foldersRead;
        const auto entries = list (path);

        if (depth < limits.maxDepth)
        {
            for (const auto& name : entries.folders)
            {
                if (name.endsWith (" Samples"))
                    continue;
                // Tested before descending because `fill` counts and reads its folder without
                // checking the limit itself.
                if (tree.foldersRead >= limits.maxFolders || tree.files.size() >= limits.maxPresets)
                {
                    tree.cut = true;
                    break;
                }
                juce::PopupMenu sub;
                const int before = tree.files.size();
                fill (sub, join (path, name), depth + 1);
                // The file count grows only if a preset was found somewhere below, so branches
                // without presets leave no empty submenu.
                if (tree.files.size() > before)
                    menu.addSubMenu (name, std::move (sub));
            }
        }

        for (const auto& name : entries.presets)
        {
            if (tree.files.size() >= limits.maxPresets)
            {
                tree.cut = true;
                break;
            }
            // Taken before the file is added, while the size is still the new entry's index: with
            // firstId 100 and 7 files listed, id 107 belongs to files[7].
            const int id = firstId + tree.files.size();
            tree.files.add (juce::File (juce::String::fromUTF8 (join (path, name).c_str())));
            menu.addItem (id, name.dropLastCharacters (11)); // without ".trovazelle"
        }
    }
};
} // namespace

Tree buildTree (const juce::File& folder, int firstId, const Limits& limits)
{
    Tree tree;
    if (! folder.isDirectory() || limits.maxFolders <= 0)
        return tree;

    auto root = folder.getFullPathName().toStdString();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    Walk walk { limits, firstId, tree };
    walk.fill (tree.menu, root, 0);
    return tree;
}

} // namespace trova::presets

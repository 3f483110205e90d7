/*
 * Finds the files that sample references mean, even after they were moved or renamed. makeRef
 * records path, name, size and digest; resolveMany later tries the place beside the kit, then the
 * recorded path, and searches the root folders in one shared walk for whatever is left. What the
 * walk does not settle by name is settled by digest, and failing that by a file flagged as
 * changed. Costly hashing is put off behind the size checks and remembered for the duration of one
 * call.
 */
#include "model/SampleRef.h"
#include "model/RegularFile.h"
#include "model/SystemPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace trova
{
namespace
{

// The file's digest, computed at most once per resolveMany call, with the state
// of the file it was computed for.
struct DigestMemo
{
    // Keyed by full path. An empty digest is stored as well, so a file that could not be hashed is
    // not tried again.
    std::map<juce::String, FileDigest> md5Of;

    // The reference returned stays valid while more files are added, because a std::map does not
    // move its elements.
    const juce::String& of (const juce::File& file)
    {
        const auto key = file.getFullPathName();
        auto it = md5Of.find (key);

        if (it == md5Of.end())
        {
            FileDigest d;
            d.md5 = md5OfFile (file, &d.state);
            it = md5Of.emplace (key, std::move (d)).first;
        }

        return it->second.md5;
    }

    // Hands every result the digest of its file, where one was computed.
    void fill (std::vector<Resolved>& results) const
    {
        // Result paths come from getFullPathName, the same form as the keys. A file accepted
        // without hashing keeps its default digest.
        for (auto& r : results)
            if (r.path.isNotEmpty())
                if (const auto it = md5Of.find (r.path); it != md5Of.end())
                    r.digest = it->second;
    }
};

// Tests run from cheap to costly: file status, size, then digest. The caller chooses how the
// digest is obtained: resolveMany passes its memo, contentMatches hashes directly.
template <typename DigestOf>
bool matches (const juce::File& file, const SampleRef& ref, DigestOf&& digestOf)
{
    const auto info = regularFileInfo (file);

    if (! info.regular)
        return false;

    // A size of 0 or less means unknown and rules nothing out. With no digest either, any regular
    // file matches.
    if (ref.size > 0 && info.size != ref.size)
        return false;

    if (ref.md5.isNotEmpty())
    {
        const juce::String digest = digestOf (file);
        // An empty digest never counts as a match.
        return digest.isNotEmpty() && digest == ref.md5;
    }

    return true;
}

bool isExistingRegularFile (const juce::File& file)
{
    return regularFileInfo (file).regular;
}

// kitFolderExists: the kit folder is an existing folder (looked at once per resolveMany call).
juce::File kitRelativeFile (const juce::File& kitFolder, bool kitFolderExists, const SampleRef& ref)
{
    // The default File stands for "no such place"; callers compare against it before use.
    if (ref.relative.isEmpty() || ! kitFolderExists)
        return {};

    return kitFolder.getChildFile (ref.relative.replaceCharacter ('/', juce::File::getSeparatorChar()));
}

// Depth-first walk over the audio files below a folder. Folders already seen
// (by device and inode) are not entered again, so symbolic-link cycles and
// folders reachable twice cost nothing. Only regular files are reported.
struct Walker
{
    // Kept for the life of the Walker, so roots walked with the same one share it and overlapping
    // trees are read once.
    std::set<std::pair<dev_t, ino_t>> seenFolders;

    // visit returns false to end the whole walk; walk then returns false too.
    template <typename Visit>
    bool walk (const std::string& folder, Visit& visit)
    {
        struct stat st {};

        // A folder that is gone or cannot be examined is passed over: true lets the walk go on
        // with its siblings. stat follows links, so a link to a folder counts as that folder.
        if (::stat (folder.c_str(), &st) != 0 || ! S_ISDIR (st.st_mode))
            return true;

        // Marked before its entries are read, so a link further down that leads back here ends at
        // this test.
        if (! seenFolders.insert ({ st.st_dev, st.st_ino }).second)
            return true;

        // Read the listing first and close it, so that deep trees do not hold
        // one descriptor per level.
        std::vector<std::pair<std::string, unsigned char>> entries;

        if (auto* dir = ::opendir (folder.c_str()))
        {
            while (auto* e = ::readdir (dir))
            {
                const std::string name (e->d_name);

                if (name != "." && name != "..")
                    entries.emplace_back (name, e->d_type);
            }

            ::closedir (dir);
        }

        // Avoids a doubled slash: "/" gives "/kick.wav" and "/kits" gives "/kits/kick.wav". The
        // name is not empty here, as stat fails on an empty path.
        const std::string prefix = folder.back() == '/' ? folder : folder + "/";

        for (const auto& [name, type] : entries)
        {
            const auto nameText = juce::String::fromUTF8 (name.c_str());
            const bool audioName = matchesAudioWildcard (nameText);

            // Skip the status call for plain files that cannot be samples.
            if (type == DT_REG && ! audioName)
                continue;

            // Links and entries of unknown type go on to the status call below, which tells what
            // they really are.
            if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
                continue;

            const auto path = prefix + name;
            struct stat est {};

            // Covers dangling links and entries removed since the listing was read.
            if (::stat (path.c_str(), &est) != 0)
                continue;

            if (S_ISDIR (est.st_mode))
            {
                // A stop has to be handed up through each level, or the parent folders would carry
                // on.
                if (! walk (path, visit))
                    return false;
            }
            else if (S_ISREG (est.st_mode) && audioName)
            {
                if (! visit (juce::File (juce::String::fromUTF8 (path.c_str())), (juce::int64) est.st_size))
                    return false;
            }
        }

        return true;
    }
};

// Reduces the roots to existing folders that do not lie inside one another: /s/kits, /s and /s
// again leave just /s.
juce::Array<juce::File> searchFolders (const juce::Array<juce::File>& roots)
{
    juce::Array<juce::File> kept;

    // Containment and duplicates on exact paths: on a case-sensitive file
    // system two paths that differ in letter case are two folders.
    for (const auto& root : roots)
    {
        if (! root.isDirectory() || kept.contains (root))
            continue;

        bool inside = false;

        // Compared with all roots, not just those kept so far, so a nested folder is dropped even
        // when listed before its parent. A parent that does not exist does not count.
        for (const auto& other : roots)
            if (other != root && other.isDirectory() && root.isAChildOf (other))
                inside = true;

        if (! inside)
            kept.add (root);
    }

    return kept;
}

} // namespace

bool matchesAudioWildcard (const juce::String& fileName)
{
    static const juce::StringArray extensions { "wav", "wave", "aif", "aiff", "flac", "ogg", "mp3" };

    // The last dot decides: "kick.old.WAV" is accepted through "WAV", while "wav" without a dot is
    // not.
    const int dot = fileName.lastIndexOfChar ('.');

    if (dot < 0)
        return false;

    return extensions.contains (fileName.substring (dot + 1), true);
}

SampleRef makeRef (const juce::File& file)
{
    SampleRef ref;
    ref.path = file.getFullPathName();
    ref.file = file.getFileName();

    const auto info = regularFileInfo (file);
    // For a file that is not there, size 0 and an empty digest are recorded, which matches()
    // treats as unknown.
    ref.size = info.regular ? info.size : 0;
    ref.md5 = info.regular ? md5OfFile (file) : juce::String();
    return ref;
}

bool contentMatches (const juce::File& file, const SampleRef& ref)
{
    // Without a memo, the file is hashed anew on each call that gets past the size test.
    return matches (file, ref, [] (const juce::File& f) { return md5OfFile (f); });
}

std::vector<Resolved> resolveMany (const std::vector<SampleRef>& refs,
                                   const juce::File& kitFolder,
                                   const juce::Array<juce::File>& roots,
                                   std::function<bool()> cancelled)
{
    // results[i] belongs to refs[i] throughout; an empty path means nothing has been found yet.
    std::vector<Resolved> results (refs.size());
    DigestMemo memo;
    const bool kitFolderExists = kitFolder.isDirectory();
    auto digestOf = [&memo] (const juce::File& f) -> const juce::String& { return memo.of (f); };

    std::vector<size_t> pending;

    for (size_t i = 0; i < refs.size(); ++i)
    {
        const auto& ref = refs[i];
        const auto relativeFile = kitRelativeFile (kitFolder, kitFolderExists, ref);

        // The place beside the kit goes first, so a kit copied together with its samples uses its
        // own copies even if the old path still exists.
        if (relativeFile != juce::File() && matches (relativeFile, ref, digestOf))
            results[i].path = relativeFile.getFullPathName();
        else if (const auto absolute = absoluteFile (ref.path); absolute != juce::File() && matches (absolute, ref, digestOf))
            results[i].path = absolute.getFullPathName();
        else
            pending.push_back (i);
    }

    if (pending.empty())
    {
        memo.fill (results);
        return results;
    }

    // Indexed like refs, not like pending. The first holds files with the right name that failed
    // the size or digest test, the second files with another name but the right size.
    std::vector<std::vector<juce::File>> nameCandidates (refs.size()), contentCandidates (refs.size());
    size_t unresolved = pending.size();
    bool wasCancelled = false;

    // Called for each audio file the walk reports; false ends the walk, either on cancellation or
    // once nothing is left to find.
    auto visit = [&] (const juce::File& file, juce::int64 fileSize) -> bool
    {
        if (cancelled && cancelled())
        {
            wasCancelled = true;
            return false;
        }

        const auto name = file.getFileName();

        // No break after a hit: several references may mean the same file.
        for (auto i : pending)
        {
            if (results[i].path.isNotEmpty())
                continue;

            const auto& ref = refs[i];
            const bool nameEqual = name.equalsIgnoreCase (ref.file);
            const bool sizeFits = ref.size <= 0 || ref.size == fileSize;

            // The digest comes last, so a file is hashed here just when name and size already fit.
            if (nameEqual && sizeFits && (ref.md5.isEmpty() || memo.of (file) == ref.md5))
            {
                results[i].path = file.getFullPathName();
                --unresolved;
            }
            else if (nameEqual)
            {
                nameCandidates[i].push_back (file);
            }
            else if (ref.size > 0 && ref.size == fileSize && ref.md5.isNotEmpty())
            {
                // Possibly renamed. Hashing waits until the walk is over, since a file with the
                // right name may still turn up and make it needless.
                contentCandidates[i].push_back (file);
            }
        }

        return unresolved > 0;
    };

    Walker walker;

    for (const auto& root : searchFolders (roots))
        if (! walker.walk (root.getFullPathName().toStdString(), visit))
            break;

    // What was found before the cancellation is kept, but no fallback is chosen, because an
    // unfinished search cannot tell that the right file is absent.
    if (wasCancelled)
    {
        memo.fill (results);
        return results;
    }

    for (auto i : pending)
    {
        if (results[i].path.isNotEmpty())
            continue;

        const auto& ref = refs[i];

        for (const auto& candidate : contentCandidates[i])
        {
            // If a reference to kick.wav, 1000 bytes, met bd.wav of 1000 bytes in the walk, this
            // is where the equal digest identifies it. The first hit ends the hashing.
            if (memo.of (candidate) == ref.md5)
            {
                results[i].path = candidate.getFullPathName();
                break;
            }
        }

        if (results[i].path.isNotEmpty())
            continue;

        // No file with the recorded content was found. A file at the recorded path is preferred,
        // then one beside the kit, then the first of the same name met in the walk.
        juce::File fallback;

        // A relative text names no absolute file: absoluteFile gives the default File for it.
        if (const auto absolute = absoluteFile (ref.path); absolute != juce::File() && isExistingRegularFile (absolute))
            fallback = absolute;
        else if (const auto rel = kitRelativeFile (kitFolder, kitFolderExists, ref); rel != juce::File() && isExistingRegularFile (rel))
            fallback = rel;
        else if (! nameCandidates[i].empty())
            fallback = nameCandidates[i].front();

        if (fallback != juce::File())
        {
            results[i].path = fallback.getFullPathName();
            // Tells the caller that this file was taken for its place or name although its content
            // did not match.
            results[i].changed = true;
        }
    }

    // Done last, so that digests worked out during the search reach the results too.
    memo.fill (results);
    return results;
}

} // namespace trova

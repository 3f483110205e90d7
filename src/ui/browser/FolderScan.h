#pragma once

// The sample browser's folder listings, read and filtered on its own thread and handed to the
// message thread as immutable snapshots. Nothing here touches a component: the tree (BrowserTree)
// takes the snapshots and shows them.
//
// Why not the framework's directory list: it sorts its whole list under its lock for every file
// it adds and its tree rebuilds every row on each change, so a folder of a few thousand samples
// took a minute to list and kept the message thread waiting on that lock.
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trova::browser
{

/** One listed thing of a folder: a sub-folder, an audio file or a cell preset. Immutable once
    read; shared by the listings and the tree's items. */
struct Entry
{
    juce::File file;
    juce::String name;  // file name with extension
    std::string folded; // `name` in lower case (UTF-8): what search words are looked up in
    bool folder = false;
};
using EntryPtr = std::shared_ptr<const Entry>;

/** The search words of one moment, lower-cased; never changed once made, so the scan thread can
    filter with a snapshot while the user types the next one. */
struct Words
{
    juce::String text;               // the trimmed field text they came from
    std::vector<std::string> tokens; // the words, split at spaces, none empty

    static std::shared_ptr<const Words> parse (const juce::String& fieldText);
};

/** ".trovazelle" in any letter case. */
bool isCellPreset (const juce::File& file);

/** What a folder listing may show at all: folders, audio files and cell presets. */
bool isListable (const juce::File& file, bool isFolder);

/** The search filter: folders always; files when their name holds every word, letter case
    aside. */
bool matches (const Entry& entry, const Words& words);

/** The listing of one folder at one moment: filtered, in natural order of the names (folders
    and files together). */
struct Listing
{
    std::vector<EntryPtr> entries;
    bool complete = false; // the folder has been read to its end
};

/** One folder shown in the tree (the shown folder, or a sub-folder opened in it). The message
    thread owns it through the tree item and the scanner holds it while there is work; neither
    ever waits for the other beyond swapping a pointer. */
class FolderList
{
public:
    FolderList (const juce::File& folder, std::shared_ptr<const Words> words);

    const juce::File& getFolder() const noexcept { return folder; }

    // --- message thread ---
    /** Filters again with new words (from what was read, without reading the folder again). */
    void setWords (std::shared_ptr<const Words> newWords);
    /** The newest listing not yet taken, or null. */
    std::shared_ptr<const Listing> takeListing();
    /** Read, filtered with the words of now, and that listing taken. */
    bool isIdle() const;
    /** Stops the work; the scanner lets go of the list at its next turn. */
    void cancel() noexcept { cancelled.store (true); }

    // --- scan thread ---
    /** Reads and filters until `deadlineMs` (the millisecond counter) or the work is done.
        `shouldStop` is polled between entries. Returns true when work remains; sets `published`
        when a listing was handed over. */
    bool work (juce::uint32 deadlineMs, const std::function<bool()>& shouldStop, bool& published);
    bool isCancelled() const noexcept { return cancelled.load(); }
    /** Not cancelled, and not yet read or filtered with the words of now. Any thread. */
    bool hasWork() const;

private:
    void publish (const std::shared_ptr<const Words>& with, juce::uint32 now);

    const juce::File folder;
    std::atomic<bool> cancelled { false };

    // Guarded by `lock`: the words of now, the listing not yet taken, and whether work remains.
    mutable juce::SpinLock lock;
    std::shared_ptr<const Words> words;
    std::shared_ptr<const Listing> pending;
    bool busy = true;

    // Scan thread only.
    std::optional<juce::RangedDirectoryIterator> reader;
    bool readDone = false;
    std::vector<EntryPtr> sorted;        // everything read and merged, in natural order
    std::vector<EntryPtr> fresh;         // read since the last listing, not sorted yet
    std::shared_ptr<const Words> filteredWith;
    juce::uint32 nextPublish = 0;        // 0: nothing read yet
    bool publishedOnce = false;
};

/** The browser thread's one client: works through the folder lists that have work, a slice of
    each in turn. */
class Scanner : private juce::TimeSliceClient
{
public:
    explicit Scanner (juce::TimeSliceThread& thread);
    ~Scanner() override;

    /** Called on the scan thread whenever a listing is ready. Set before the first `add`. */
    std::function<void()> onListing;

    /** Queues a list that has work (again), or a cancelled one for the thread to let go of;
        wakes the thread. Message thread. */
    void add (std::shared_ptr<FolderList> list);
    /** Leaves the thread, waiting for a slice under way: no call comes from it afterwards. */
    void stop();

private:
    int useTimeSlice() override;

    juce::TimeSliceThread& thread;
    std::atomic<bool> stopped { false };
    juce::SpinLock queueLock; // held only to add, take or drop a pointer
    std::vector<std::shared_ptr<FolderList>> queue;
    size_t turn = 0; // scan thread
};

} // namespace trova::browser

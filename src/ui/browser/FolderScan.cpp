/*
 * Reads folders in short slices on a shared background thread and turns what it finds into sorted,
 * filtered snapshots for the browser tree. Scanner deals slices round robin to the queued lists.
 * In its slice a FolderList gathers new entries in fresh, merges them into sorted and publishes
 * those that pass the words as pending, which takeListing hands to the message thread. The words,
 * busy and pending cross threads and are touched under the list's lock; the reading state belongs
 * to work and publish alone and needs none. A list leaves the queue when its work is done, so new
 * words must be followed by Scanner::add.
 */
#include "ui/browser/FolderScan.h"

#include "model/DropInterpreter.h"

#include <algorithm>
#include <iterator>

namespace trova::browser
{

namespace
{
// The first listing comes soon, so a big folder shows something at once; later ones are spaced,
// so the tree is not rebuilt for every few files read.
constexpr juce::uint32 firstListingMs = 30;
constexpr juce::uint32 laterListingsMs = 150;

// One list's share of the thread before the next list gets its turn, and one whole turn.
constexpr juce::uint32 sliceMs = 8;
// Checked only after a list's slice, so a turn can overrun: a slice begun at 39 ms may end near
// 47.
constexpr juce::uint32 turnMs = 40;

bool before (const EntryPtr& a, const EntryPtr& b)
{
    // The framework's order (natural, letter case aside), with the exact names breaking ties so
    // that two names it calls equal still come in one order.
    const int c = a->name.compareNatural (b->name, false);
    return c != 0 ? c < 0 : a->name.compare (b->name) < 0;
}

bool pastDeadline (juce::uint32 deadline)
{
    // The signed difference survives the counter's wrap at 32 bits: with now at 0xFFFFFFFE and a
    // deadline of 5 it gives -7, not yet past, where a plain comparison would say past.
    return (juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0;
}
} // namespace

std::shared_ptr<const Words> Words::parse (const juce::String& fieldText)
{
    auto w = std::make_shared<Words>();
    w->text = fieldText.trim();
    juce::StringArray parts;
    parts.addTokens (w->text, " ", "");
    // Two spaces in a row give an empty token, which is skipped: " Kick  808 " becomes "kick" and
    // "808". An empty field gives no tokens and so lets everything through.
    for (const auto& p : parts)
        if (p.isNotEmpty())
            w->tokens.push_back (p.toLowerCase().toStdString());
    return w;
}

bool isCellPreset (const juce::File& file)
{
    return file.hasFileExtension ("trovazelle");
}

bool isListable (const juce::File& file, bool isFolder)
{
    return isFolder || trova::hasAudioExtension (file) || isCellPreset (file);
}

bool matches (const Entry& entry, const Words& words)
{
    // Folders pass whatever the words, so matching files below them stay reachable.
    if (entry.folder)
        return true;
    // Each word must occur somewhere in the lower-cased name, in any order: "kick 808" finds
    // "808_Kick.wav".
    for (const auto& t : words.tokens)
        if (entry.folded.find (t) == std::string::npos)
            return false;
    return true;
}

// ---- FolderList ----

FolderList::FolderList (const juce::File& f, std::shared_ptr<const Words> w) : folder (f), words (std::move (w))
{
    if (words == nullptr)
        words = Words::parse ({});
}

void FolderList::setWords (std::shared_ptr<const Words> newWords)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    words = std::move (newWords);
    busy = true;
}

std::shared_ptr<const Listing> FolderList::takeListing()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Each listing is handed over once. One not yet taken is replaced by the next, which loses
    // nothing, as every listing is whole.
    return std::exchange (pending, nullptr);
}

bool FolderList::isIdle() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return ! busy && pending == nullptr;
}

bool FolderList::hasWork() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return busy && ! cancelled.load();
}

// Does one slice: reads on, publishes if due, and returns true while the list needs another turn.
bool FolderList::work (juce::uint32 deadline, const std::function<bool()>& shouldStop, bool& published)
{
    published = false;
    if (cancelled.load())
        return false;

    if (! readDone)
    {
        if (! reader.has_value())
        {
            nextPublish = juce::Time::getMillisecondCounter() + firstListingMs;
            if (folder.isDirectory())
                reader.emplace (folder, false, "*",
                                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
            else
                readDone = true; // gone, or never a folder: an empty listing
        }

        if (reader.has_value())
        {
            const juce::RangedDirectoryIterator end;
            int n = 0;
            while (*reader != end)
            {
                const auto& d = **reader;
                const bool isFolder = d.isDirectory();
                const auto file = d.getFile();
                if (isListable (file, isFolder))
                {
                    auto e = std::make_shared<Entry>();
                    e->file = file;
                    e->name = file.getFileName();
                    e->folded = e->name.toLowerCase().toStdString();
                    e->folder = isFolder;
                    fresh.push_back (std::move (e));
                }
                ++*reader;

                // The clock and flags are looked at after every 32nd entry only. The iterator has
                // already moved on, so the next slice neither repeats nor skips an entry.
                if ((++n & 31) == 0 && (pastDeadline (deadline) || cancelled.load() || shouldStop()))
                    break;
            }
            if (*reader == end)
            {
                readDone = true;
                reader.reset();
            }
        }
    }

    std::shared_ptr<const Words> w;
    {
        // Filtering uses this copy without holding the lock, so setWords never waits for a long
        // filter run.
        const juce::SpinLock::ScopedLockType sl (lock);
        w = words;
    }

    const auto now = juce::Time::getMillisecondCounter();
    const bool wordsChanged = w != filteredWith;
    // New words publish at once, and an empty folder still publishes once. New files wait for
    // their time unless reading is done: after a listing at 30 ms the next is due from 180 ms.
    const bool due = wordsChanged || (readDone && ! publishedOnce)
                  || (! fresh.empty() && (readDone || (juce::int32) (now - nextPublish) >= 0));
    if (due && ! cancelled.load())
    {
        publish (w, now);
        published = true;
    }

    const juce::SpinLock::ScopedLockType sl (lock);
    // Words set during the filtering differ from filteredWith here, so busy stays true and another
    // turn applies them.
    if (readDone && fresh.empty() && filteredWith == words)
        busy = false;
    return busy && ! cancelled.load();
}

void FolderList::publish (const std::shared_ptr<const Words>& with, juce::uint32 now)
{
    if (! fresh.empty())
    {
        // Stable sorting and merging stay within bounds even if the order were not strict.
        std::stable_sort (fresh.begin(), fresh.end(), before);
        std::vector<EntryPtr> merged;
        merged.reserve (sorted.size() + fresh.size());
        // Only the new entries are sorted; the merge is linear. Entries keep their identity from
        // listing to listing, by which BrowserTree::apply recognises rows that stay.
        std::merge (std::make_move_iterator (sorted.begin()), std::make_move_iterator (sorted.end()),
                    std::make_move_iterator (fresh.begin()), std::make_move_iterator (fresh.end()),
                    std::back_inserter (merged), before);
        sorted = std::move (merged);
        fresh.clear();
    }

    auto listing = std::make_shared<Listing>();
    listing->complete = readDone;
    listing->entries.reserve (sorted.size());
    for (const auto& e : sorted)
        if (matches (*e, *with))
            listing->entries.push_back (e);

    filteredWith = with;
    publishedOnce = true;
    nextPublish = now + laterListingsMs;

    const juce::SpinLock::ScopedLockType sl (lock);
    pending = std::move (listing);
}

// ---- Scanner ----

Scanner::Scanner (juce::TimeSliceThread& t) : thread (t)
{
    thread.addTimeSliceClient (this);
}

Scanner::~Scanner()
{
    stop();
}

void Scanner::stop()
{
    // Set before the removal, so that add turns lists away from here on.
    stopped.store (true);
    thread.removeTimeSliceClient (this); // waits for a slice under way
}

void Scanner::add (std::shared_ptr<FolderList> list)
{
    if (list == nullptr || stopped.load())
        return;
    {
        const juce::SpinLock::ScopedLockType sl (queueLock);
        if (std::find (queue.begin(), queue.end(), list) == queue.end())
            queue.push_back (std::move (list));
    }
    // Ends the pause of up to 500 ms that an empty queue asks for.
    thread.moveToFrontOfQueue (this);
}

int Scanner::useTimeSlice()
{
    const auto start = juce::Time::getMillisecondCounter();
    const std::function<bool()> shouldStop = [this] { return thread.threadShouldExit(); };

    while (! thread.threadShouldExit())
    {
        std::shared_ptr<FolderList> list;
        {
            const juce::SpinLock::ScopedLockType sl (queueLock);
            if (queue.empty())
                break;
            // The queue may have shrunk since the last slice: turn 3 with two lists left becomes
            // 1.
            turn %= queue.size();
            list = queue[turn++];
        }

        bool published = false;
        const bool more = list->work (juce::Time::getMillisecondCounter() + sliceMs, shouldStop, published);
        if (published && onListing != nullptr)
            onListing();

        if (! more)
        {
            // Dropped only when it still has nothing to do: new words may have come meanwhile.
            const juce::SpinLock::ScopedLockType sl (queueLock);
            if (! list->hasWork())
                queue.erase (std::remove (queue.begin(), queue.end(), list), queue.end());
        }

        if (juce::Time::getMillisecondCounter() - start >= turnMs)
            break;
    }

    const juce::SpinLock::ScopedLockType sl (queueLock);
    return queue.empty() ? 500 : 0;
}

} // namespace trova::browser

#include "ui/browser/BrowserTree.h"

#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>
#include <unordered_map>

using trova::browser::Entry;
using trova::browser::EntryPtr;
using trova::browser::FolderList;
using trova::browser::Listing;
using trova::browser::Words;

namespace
{
// How long one message-thread step may spend putting listings into the tree before it lets
// other messages in.
constexpr double stepBudgetMs = 4.0;
} // namespace

class BrowserTree::Item : public juce::TreeViewItem
{
public:
    Item (BrowserTree& t, EntryPtr e) : tree (t), entry (std::move (e)) {}

    ~Item() override
    {
        if (list != nullptr)
        {
            list->cancel();
            tree.forget (*this);
        }
    }

    bool mightContainSubItems() override { return entry->folder; }
    juce::String getUniqueName() const override { return entry->file.getFullPathName(); }
    int getItemHeight() const override { return rowHeight; }
    juce::var getDragSourceDescription() override { return tree.dragDescription; }
    juce::String getAccessibilityName() override { return entry->name; }

    void itemOpennessChanged (bool isNowOpen) override
    {
        // Closing keeps the listing: opening again shows it at once, as the framework's tree does.
        if (isNowOpen && entry->folder && list == nullptr)
            tree.opened (*this);
    }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        const bool selected = isSelected();
        if (selected)
            g.fillAll (tree.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId));

        constexpr int textX = 32;
        auto& lf = tree.getLookAndFeel();
        if (const auto* icon = entry->folder ? lf.getDefaultFolderImage() : lf.getDefaultDocumentFileImage())
            icon->drawWithin (g, { 2.0f, 2.0f, (float) textX - 4.0f, (float) height - 4.0f },
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

        g.setColour (tree.findColour (selected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                               : juce::DirectoryContentsDisplayComponent::textColourId));
        // The rows are as wide as the tree; the vertical scroll bar lies over their right end.
        const auto* view = tree.getViewport();
        const int covered = view != nullptr && view->isVerticalScrollBarShown() ? view->getScrollBarThickness() : 0;
        g.setFont (ostrel::font (13.0f, juce::Font::plain, entry->name)); // names may be in any script
        g.drawFittedText (entry->name, textX, 0, juce::jmax (0, width - textX - 2 - covered), height,
                          juce::Justification::centredLeft, 1);
    }

    void itemClicked (const juce::MouseEvent& e) override
    {
        if (tree.listener != nullptr)
            tree.listener->fileClicked (entry->file, e);
    }

    void itemDoubleClicked (const juce::MouseEvent& e) override
    {
        auto* l = tree.listener;
        const auto file = entry->file; // the listener may change the tree
        juce::TreeViewItem::itemDoubleClicked (e);
        if (l != nullptr)
            l->fileDoubleClicked (file);
    }

    void itemSelectionChanged (bool) override
    {
        // Each row that flips reports here; finding the first selected file walks the tree and
        // asks the disk, so the listener hears once per change, not once per row.
        tree.selectionNotice.triggerAsyncUpdate();
    }

    BrowserTree& tree;
    const EntryPtr entry;
    std::shared_ptr<FolderList> list; // once opened
};

BrowserTree::BrowserTree (juce::TimeSliceThread& thread) : scanner (thread), words (Words::parse ({}))
{
    // Called on the browser thread; the browser stops that thread before the tree goes.
    scanner.onListing = [this] { triggerAsyncUpdate(); };
    setRootItemVisible (false);
}

BrowserTree::~BrowserTree()
{
    scanner.stop(); // no listing is announced to a tree on its way out
    cancelPendingUpdate();
    setRootItem (nullptr);
    root.reset();
    buried.clear(); // while the tree they may still name is whole
    selectionNotice.cancelPendingUpdate(); // rows removed on the way out report no change
}

void BrowserTree::setFolder (const juce::File& folder)
{
    if (root != nullptr && root->entry->file == folder)
        return;

    setRootItem (nullptr);
    if (root != nullptr)
        bury (std::move (root)); // its lists stop now, its rows are freed in later steps

    auto e = std::make_shared<Entry>();
    e->file = folder;
    e->name = folder.getFileName();
    e->folder = true;
    root = std::make_unique<Item> (*this, std::move (e));
    setRootItem (root.get()); // opens the hidden root, which starts its list
}

juce::File BrowserTree::getFolder() const
{
    return root != nullptr ? root->entry->file : juce::File();
}

void BrowserTree::setWords (const juce::String& fieldText)
{
    words = Words::parse (fieldText);
    for (auto* item : listed)
    {
        item->list->setWords (words);
        scanner.add (item->list);
    }
}

juce::String BrowserTree::getWordsText() const
{
    return words->text;
}

namespace
{
template <class Fn>
void forEachBelow (const juce::TreeViewItem& parent, Fn&& fn)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* child = parent.getSubItem (i);
        fn (*child);
        forEachBelow (*child, fn);
    }
}
} // namespace

juce::Array<juce::File> BrowserTree::getSelectedFiles() const
{
    juce::Array<juce::File> files;
    if (root != nullptr)
        forEachBelow (*root, [&files] (juce::TreeViewItem& i)
                      {
                          if (i.isSelected())
                              files.add (static_cast<Item&> (i).entry->file);
                      });
    return files;
}

namespace
{
const juce::TreeViewItem* firstSelectedBelow (const juce::TreeViewItem& parent)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        const auto* child = parent.getSubItem (i);
        if (child->isSelected())
            return child;
        if (const auto* found = firstSelectedBelow (*child))
            return found;
    }
    return nullptr;
}
} // namespace

juce::File BrowserTree::getFirstSelectedFile() const
{
    if (root != nullptr)
        if (const auto* item = firstSelectedBelow (*root))
            return static_cast<const Item*> (item)->entry->file;
    return {};
}

void BrowserTree::deselectAllFiles()
{
    clearSelectedItems();
}

juce::TreeViewItem* BrowserTree::findItem (const juce::File& file) const
{
    juce::TreeViewItem* found = nullptr;
    if (root != nullptr)
        forEachBelow (*root, [&] (juce::TreeViewItem& i)
                      {
                          if (found == nullptr && static_cast<Item&> (i).entry->file == file)
                              found = &i;
                      });
    return found;
}

void BrowserTree::opened (Item& item)
{
    item.list = std::make_shared<FolderList> (item.entry->file, words);
    listed.push_back (&item);
    scanner.add (item.list);
}

void BrowserTree::forget (Item& item) noexcept
{
    listed.erase (std::remove (listed.begin(), listed.end(), &item), listed.end());
}

void BrowserTree::handleAsyncUpdate()
{
    if (takeListings (stepBudgetMs))
        triggerAsyncUpdate();
}

bool BrowserTree::takeListings (double budgetMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto items = listed; // applying a listing may delete sub-folders' items

    for (auto* item : items)
    {
        if (std::find (listed.begin(), listed.end(), item) == listed.end())
            continue;
        if (juce::Time::getMillisecondCounterHiRes() - start >= budgetMs)
            return true;
        if (auto listing = item->list->takeListing())
            apply (*item, *listing);
    }
    return freeBuried (start + budgetMs);
}

void BrowserTree::apply (Item& parent, const Listing& listing)
{
    const auto& entries = listing.entries;
    const int n = parent.getNumSubItems();

    if (n == (int) entries.size())
    {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = static_cast<Item*> (parent.getSubItem (i))->entry == entries[(size_t) i];
        if (same)
            return;
    }

    // The rows that stay are the same item objects (selected, opened, listed as they were); only
    // new entries get new items. Taking all rows off and putting them back in the new order is
    // linear, where inserting and removing in place would move the rest each time.
    std::unordered_map<const Entry*, Item*> kept;
    kept.reserve ((size_t) n);
    for (int i = n; --i >= 0;)
    {
        auto* child = static_cast<Item*> (parent.getSubItem (i));
        kept.emplace (child->entry.get(), child);
        parent.removeSubItem (i, false);
    }

    for (const auto& e : entries)
    {
        Item* item = nullptr;
        if (auto it = kept.find (e.get()); it != kept.end())
        {
            item = it->second;
            kept.erase (it);
        }
        else
        {
            item = new Item (*this, e);
        }
        parent.addSubItem (item);
    }

    for (auto& gone : kept)
        bury (std::unique_ptr<Item> (gone.second));
}

void BrowserTree::bury (std::unique_ptr<Item> item)
{
    // Its lists and those below it stop at once; the scanner lets go of them on its own thread,
    // where what they read is freed. The rows go later, a few at a time.
    auto retire = [this] (Item& i)
    {
        if (i.list == nullptr)
            return;
        i.list->cancel();
        forget (i);
        scanner.add (std::move (i.list));
    };
    forEachBelow (*item, [&retire] (juce::TreeViewItem& i) { retire (static_cast<Item&> (i)); });
    retire (*item);
    buried.push_back (std::move (item));
    triggerAsyncUpdate();
}

bool BrowserTree::freeBuried (double untilMs)
{
    // Depth first from the end: a row with rows below gives up its last one, a row without is
    // freed. Each turn is a constant piece of work, so a step frees what its time allows.
    for (int turn = 1; ! buried.empty(); ++turn)
    {
        if ((turn & 63) == 0 && juce::Time::getMillisecondCounterHiRes() >= untilMs)
            return true;

        auto* last = buried.back().get();
        const int n = last->getNumSubItems();
        if (n == 0)
        {
            buried.pop_back();
            continue;
        }
        auto* child = static_cast<Item*> (last->getSubItem (n - 1));
        last->removeSubItem (n - 1, false); // off the end: nothing moves
        buried.emplace_back (child);
    }
    return false;
}

bool BrowserTree::isUpToDate() const
{
    return buried.empty()
        && std::all_of (listed.begin(), listed.end(), [] (const Item* i) { return i->list->isIdle(); });
}

bool BrowserTree::waitUntilUpToDate (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        takeListings (1.0e9);
        if (isUpToDate())
            break;
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return false;
        juce::Thread::sleep (1);
    }

    // The tree lays its rows out on a later message; setting the root again does it now.
    if (root != nullptr)
    {
        setRootItem (nullptr);
        setRootItem (root.get());
    }
    return true;
}

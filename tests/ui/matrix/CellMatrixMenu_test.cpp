// The grid's context menu as it is built (items, enabled and ticked states, the colour swatches)
// and what its items do: colours, mute, solo, chromatic keys, clearing, the sample-name view, the
// editor's callbacks, rename in place and the clipboard between two grids.
#include "../UiFixture.h"
#include "processor/PasteCells.h"
#include "processor/ProcessorFixture.h"
#include "MatrixFixture.h"

#include <gtest/gtest.h>

namespace
{
using trova::test::MatrixAccess;
using trova::test::u8;

// Tests the context menu by building it without putting it on screen. `entries` flattens a
// `juce::PopupMenu` into `Entry` records, which the tests look up by their German text and whose
// actions they call directly; results are read back from the processor, the grid, the notices or
// an in-memory clipboard string. `Menu` holds these helpers, `Rename` adds the text field, and
// `Clipboard` adds a second grid on another processor. Kit changes go through `edit`, which
// refreshes the grid afterwards. Steps that travel through the message loop need `pumpMessages`
// before they can be checked.
struct Entry
{
    juce::String text;
    bool enabled = true, ticked = false, hasImage = false;
    int depth = 0; // 1 inside the colour submenu
    std::function<void()> action;
};

// The menu as the user would read it: headers and items in order, submenus inline.
std::vector<Entry> entries (const juce::PopupMenu& menu, int depth = 0)
{
    std::vector<Entry> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // The parent goes in before its submenu, so "Farbe" at depth 0 is followed by "Keine" and
        // the colours at depth 1. The action is copied and can still be called once the menu is
        // destroyed.
        out.push_back ({ item.text, item.isEnabled, item.isTicked, item.image != nullptr, depth, item.action });
        if (item.subMenu != nullptr)
            for (auto& e : entries (*item.subMenu, depth + 1))
                out.push_back (std::move (e));
    }
    return out;
}

struct Menu : trova::test::MatrixTest
{
    juce::StringArray notices;
    std::shared_ptr<juce::String> clipboard = std::make_shared<juce::String>();

    void SetUp() override
    {
        MatrixTest::SetUp();
        MatrixAccess::useClipboard (*grid, clipboard);
        grid->onNotice = [this] (const juce::String& t) { notices.add (t); };
    }

    std::vector<Entry> menuFor (int cell) { return entries (grid->buildMenu (cell)); }

    // Returns a pointer into `menu`, or null without a match. A temporary vector is therefore fine
    // within one expression, but not for a pointer that is kept.
    static const Entry* find (const std::vector<Entry>& menu, const juce::String& text)
    {
        for (const auto& e : menu)
            if (e.text == text)
                return &e;
        return nullptr;
    }

    // Builds the menu afresh, so ticks and enabled states are those of the moment. A failed
    // assertion leaves only this helper; the calling test runs on.
    void choose (int cell, const juce::String& text)
    {
        const auto menu = menuFor (cell);
        const auto* e = find (menu, text);
        ASSERT_NE (e, nullptr) << text;
        ASSERT_TRUE (e->enabled) << text;
        e->action();
    }

    void edit (const std::function<void (trova::Kit&)>& f)
    {
        {
            auto k = processor.lockKit();
            f (k->kit);
        }
        grid->refresh();
    }

};

// Cell index 6 reads "Zelle 7", and colour 4 ticks "Grün", counting "Keine" as 0 and "Rot" as 1.
TEST_F (Menu, OneCellItemsInOrder)
{
    edit ([] (trova::Kit& kit)
    {
        kit.cells[6].mute = true;
        kit.cells[6].colour = 4;
    });
    grid->select ({ 6 }, 6);
    const auto m = menuFor (6);

    const char* texts[] = { "Zelle 7", "Sample laden …", "Zellen-Preset laden …", "Zelle als Preset speichern …",
                            "Umbenennen …", "Zelle kopieren", "Zellen einfügen (ab hier)", "Farbe", "Keine", "Rot",
                            "Orange", "Gelb", "Grün", "Türkis", "Blau", "Indigo", "Violett", "Pink", "Rosa", "Grau",
                            "Braun", "Mute", "Solo", "Matrix zeigt Samplenamen statt Zellnamen", "Zelle leeren" };
    // Fatal, because the loop below indexes `texts` by positions in `m`; a longer menu would read
    // past the array.
    ASSERT_EQ (m.size(), std::size (texts));
    for (size_t i = 0; i < m.size(); ++i)
        EXPECT_EQ (m[i].text, u8 (texts[i])) << i;

    EXPECT_FALSE (find (m, u8 ("Zelle als Preset speichern …"))->enabled); // an empty cell
    EXPECT_TRUE (find (m, "Mute")->ticked);
    EXPECT_FALSE (find (m, "Solo")->ticked);
    EXPECT_FALSE (find (m, "Keine")->ticked);
    EXPECT_TRUE (find (m, u8 ("Grün"))->ticked);
    EXPECT_FALSE (find (m, "Rot")->ticked);
    for (const auto& e : m)
        if (e.depth == 1)
            EXPECT_EQ (e.hasImage, e.text != "Keine") << e.text;
    EXPECT_EQ (find (m, "Rot")->depth, 1);
}

// The cells play different parts: the selection gives the count, its lowest cell 2 gives the first
// chromatic key, and the menu is opened on 5. Of the three only 5 has been given a source, so the
// preset item follows neither the lowest nor the current cell.
TEST_F (Menu, ASelectionNamesItsCountAndOffersChromaticKeys)
{
    edit ([] (trova::Kit& kit)
    {
        kit.showSampleNames = true;
        kit.cells[5].source = trova::Source::synth; // filled, without layers
    });
    grid->select ({ 2, 3, 5 }, 3);
    const auto m = menuFor (5);
    EXPECT_EQ (m.front().text, "3 Zellen");
    EXPECT_NE (find (m, "3 Zellen kopieren"), nullptr);
    EXPECT_NE (find (m, "Zellen leeren"), nullptr);
    EXPECT_NE (find (m, "Tasten chromatisch ab D1"), nullptr); // cell 2 plays 38
    EXPECT_TRUE (find (m, u8 ("Zelle als Preset speichern …"))->enabled); // the right-clicked cell decides
    EXPECT_TRUE (find (m, "Matrix zeigt Samplenamen statt Zellnamen")->ticked);
    EXPECT_TRUE (find (m, "Keine")->ticked);
}

// Selected cells get one key each, counting up in cell order from the lowest key of the first one.
// From 126, cells 2 and 3 get 126 and 127; cell 5 would need 128 and ends without a key (-1). If
// the first cell has no key, counting starts at 36.
TEST_F (Menu, ChromaticKeys)
{
    struct Case
    {
        int lowestKey; // of cell 2; -1 none
        const char* label;
        int keys[3];   // of cells 2, 3, 5 afterwards
    };
    const Case cases[] = {
        { 36, "Tasten chromatisch ab C1", { 36, 37, 38 } },
        { 126, "Tasten chromatisch ab F#8", { 126, 127, -1 } },
        { -1, "Tasten chromatisch ab C1", { 36, 37, 38 } },
    };
    for (const auto& c : cases)
    {
        // The cases share one processor, so cell 5 is still at -1 from the 126 case when the last
        // one starts, and has to reach 38. The first two cases also start from ranges, such as 36
        // to 40 in cell 2, which must shrink to single keys.
        edit ([&c] (trova::Kit& kit)
        {
            kit.cells[2].keyLow = c.lowestKey;
            kit.cells[2].keyHigh = c.lowestKey < 0 ? -1 : c.lowestKey + 4;
            kit.cells[3].keyHigh = 60;
        });
        grid->select ({ 5, 2, 3 }, 2);
        choose (3, c.label);
        const int cellsKeyed[] = { 2, 3, 5 };
        for (int i = 0; i < 3; ++i)
        {
            const auto cell = processor.getCell (cellsKeyed[i]);
            EXPECT_EQ (cell.keyLow, c.keys[i]) << c.label << " " << i;
            EXPECT_EQ (cell.keyHigh, c.keys[i]) << c.label << " " << i;
        }
        EXPECT_EQ (processor.getCell (4).keyLow, 40); // not selected
    }
}

// Clearing resets name, mute, colour, layers and volume but leaves the keys at 40 to 44. It also
// removes the mapping for slot 4, keeps the one for slot 9 and ends the preview set on the cell.
TEST_F (Menu, ClearingKeepsTheKeyRangeAndDropsMappings)
{
    edit ([] (trova::Kit& kit)
    {
        auto& c = kit.cells[4];
        c.name = "Snare";
        c.mute = true;
        c.colour = 2;
        c.keyLow = 40;
        c.keyHigh = 44;
        c.layers.resize (2);
        c[trova::P::volume] = 0.3f;
        kit.cells[9].name = "Keep";
        kit.mappings = { { 7, 0, 4, (int) trova::P::pan, {} }, { 8, 0, 9, (int) trova::P::pan, {} } };
    });
    // The mappings were written straight into the kit, so the forwarding state has to be brought
    // in line by hand.
    processor.refreshForwarding();
    {
        auto k = processor.lockKit();
        k->previewCell = 4;
        k->previewSample = std::make_shared<trova::SampleData>();
    }
    grid->select ({ 4 }, 4);
    choose (4, "Zelle leeren");

    const auto c = processor.getCell (4);
    const trova::Cell fresh;
    EXPECT_EQ (c.name, "");
    EXPECT_FALSE (c.mute);
    EXPECT_EQ (c.colour, 0);
    EXPECT_TRUE (c.layers.empty());
    EXPECT_EQ (c[trova::P::volume], fresh[trova::P::volume]);
    EXPECT_EQ (c.keyLow, 40);
    EXPECT_EQ (c.keyHigh, 44);
    {
        const auto k = processor.lockKit();
        ASSERT_EQ (k->kit.mappings.size(), 1u);
        EXPECT_EQ (k->kit.mappings[0].slot, 9);
        EXPECT_EQ (k->previewCell, -1);
    }
    EXPECT_TRUE (trova::test::ProcessorAccess::forwardControllers (processor).load());

    // The last mapping gone: controllers are no longer forwarded.
    grid->select ({ 8, 9 }, 9);
    choose (9, "Zellen leeren");
    EXPECT_EQ (processor.getCell (9).name, "");
    EXPECT_FALSE (trova::test::ProcessorAccess::forwardControllers (processor).load());
}

// The selection stays at cells 1 and 2, so an item chosen on either acts on both; several checks
// therefore read the cell the menu was not opened on.
TEST_F (Menu, ColourMuteSoloAndTheSampleNameView)
{
    grid->select ({ 1, 2 }, 2);
    choose (2, u8 ("Türkis"));
    EXPECT_EQ (processor.getCell (1).colour, 5);
    EXPECT_EQ (processor.getCell (2).colour, 5);
    grid->refresh();
    EXPECT_TRUE (find (menuFor (2), u8 ("Türkis"))->ticked);
    choose (2, "Keine");
    EXPECT_EQ (processor.getCell (1).colour, 0);

    choose (2, "Mute");
    EXPECT_TRUE (processor.getCell (1).mute);
    grid->refresh();
    choose (1, "Mute"); // ticked now: unmutes
    EXPECT_FALSE (processor.getCell (2).mute);
    choose (1, "Solo");
    EXPECT_TRUE (processor.getCell (2).solo);

    choose (1, "Matrix zeigt Samplenamen statt Zellnamen");
    {
        const auto k = processor.lockKit();
        EXPECT_TRUE (k->kit.showSampleNames);
    }
}

TEST_F (Menu, LoadAndPresetItemsCallTheEditorWithTheCell)
{
    std::vector<std::pair<juce::String, int>> calls;
    grid->onLoadSample = [&calls] (int c) { calls.emplace_back ("sample", c); };
    grid->onLoadPreset = [&calls] (int c) { calls.emplace_back ("load", c); };
    grid->onSavePreset = [&calls] (int c) { calls.emplace_back ("save", c); };
    // Saving is disabled for an empty cell and `choose` fails on a disabled item, so the cell
    // needs a source first.
    edit ([] (trova::Kit& kit) { kit.cells[3].source = trova::Source::synth; });
    choose (3, u8 ("Sample laden …"));
    choose (3, u8 ("Zellen-Preset laden …"));
    choose (3, u8 ("Zelle als Preset speichern …"));
    EXPECT_EQ (calls, (std::vector<std::pair<juce::String, int>> { { "sample", 3 }, { "load", 3 }, { "save", 3 } }));

    // An action that runs after the grid is gone does nothing.
    auto late = find (menuFor (3), u8 ("Sample laden …"))->action;
    // `late` is the test's own copy of the action and outlives the grid. The count staying at 3
    // shows that the callback is not reached.
    grid.reset();
    late();
    EXPECT_EQ (calls.size(), 3u);
}

// ---- rename ----

struct Rename : Menu
{
    CellMatrix::RenameEditor& field()
    {
        auto* f = MatrixAccess::renameField (*grid);
        EXPECT_NE (f, nullptr);
        return *f;
    }
    // As typed: the text editor hands Return, Escape and its change messages on through the
    // message loop.
    void type (const juce::String& text, int key)
    {
        field().setText (text, true);
        field().keyPressed (juce::KeyPress (key));
        trova::test::pumpMessages();
    }
};

TEST_F (Rename, StoresTheTrimmedNameAndShowsTheFileNameForNone)
{
    edit ([] (trova::Kit& kit)
    {
        kit.cells[3].layers.resize (1);
        kit.cells[3].layers[0].ref.file = "Snare 03.wav";
        kit.cells[3].name = "Alt";
    });
    trova::test::ChangeCounter changes (processor.broadcaster);
    const int base = changes.take();
    const auto published = trova::test::pendingSnapshot (processor);

    choose (3, u8 ("Umbenennen …"));
    ASSERT_TRUE (field().isVisible());
    EXPECT_EQ (grid->renamingCell(), 3);
    EXPECT_EQ (field().getText(), "Alt"); // its own name
    EXPECT_EQ (field().getHighlightedRegion().getLength(), 3);
    const auto box = grid->cellBox (3);
    // Cell 3 starts at 18 + 3 x 114.375 = 361.125 and is 109.375 wide, so the rounded field lies
    // at 365, 20 and measures 101 x 24.
    EXPECT_EQ (field().getBounds(), juce::Rectangle<float> (box.getX() + 4.0f, box.getY() + 3.0f, box.getWidth() - 8.0f, 24.0f)
                                        .toNearestInt());
    EXPECT_EQ (field().hint, "leer = Samplename");

    type ("  Kick ", juce::KeyPress::returnKey);
    EXPECT_FALSE (field().isVisible());
    EXPECT_EQ (grid->renamingCell(), -1);
    EXPECT_EQ (processor.getCell (3).name, "Kick");
    EXPECT_EQ (grid->cellCopy (3).displayName(), "Kick");
    EXPECT_EQ (changes.take(), base + 1);
    EXPECT_EQ (trova::test::pendingSnapshot (processor), published); // a name is only shown

    grid->rename (3);
    type ("", juce::KeyPress::returnKey);
    EXPECT_EQ (processor.getCell (3).name, "");
    EXPECT_EQ (grid->cellCopy (3).displayName(), "Snare 03");

    // The same name again: nothing stored, no message.
    grid->rename (3);
    type ("", juce::KeyPress::returnKey);
    // One message for "Kick" and one for the first empty name make base + 2.
    EXPECT_EQ (changes.take(), base + 2);
}

// Cell 31 is the last of the 4 x 8 grid, so Tab has to wrap to cell 0. Escape drops the typed
// text, while Tab stores it at once.
TEST_F (Rename, EscapeKeepsTheNameAndTabWalksOnWrapping)
{
    edit ([] (trova::Kit& kit) { kit.cells[31].name = "Letzte"; });
    grid->rename (31);
    type ("Anders", juce::KeyPress::escapeKey);
    EXPECT_FALSE (field().isVisible());
    EXPECT_EQ (processor.getCell (31).name, "Letzte");

    grid->rename (31);
    field().setText ("Ride", true);
    // Called directly instead of through `type`, which would pump messages and so skip the state
    // between storing and opening the next field.
    EXPECT_TRUE (field().keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (processor.getCell (31).name, "Ride");
    EXPECT_EQ (grid->renamingCell(), -1); // the next field opens from the message loop
    trova::test::pumpMessages();
    EXPECT_EQ (grid->renamingCell(), 0);
    EXPECT_TRUE (field().isVisible());
    EXPECT_EQ (field().getX(), juce::roundToInt (grid->cellBox (0).getX() + 4.0f));

    // Losing the focus stores too.
    field().setText ("Kick", true);
    field().onFocusLost();
    EXPECT_EQ (processor.getCell (0).name, "Kick");

    // A cell beyond the grid opens nothing.
    grid->rename (32);
    EXPECT_EQ (grid->renamingCell(), -1);
}

TEST_F (Rename, ANameInAnotherScriptGetsAFaceThatDrawsIt)
{
    grid->rename (0);
    const auto latin = field().getFont().getTypefaceName();
    field().setText (juce::String::fromUTF8 ("鼓"), true);
    trova::test::pumpMessages();
    EXPECT_NE (field().getFont().getTypefaceName(), latin);
}

// ---- clipboard ----

struct Clipboard : Menu
{
    // Declared before `second` and so destroyed after it: the grid goes before the processor it
    // was made on.
    TrovalinProcessor other;
    std::unique_ptr<CellMatrix> second;

    // Both grids share one clipboard string and one notice list, so notices are counted across
    // them: a copy in the first grid comes before the paste in the second.
    void SetUp() override
    {
        Menu::SetUp();
        second = gridOn (other);
        MatrixAccess::useClipboard (*second, clipboard);
        second->onNotice = [this] (const juce::String& t) { notices.add (t); };
        // 8 x 16 makes cells 0 to 127, so a paste at 122 can run past the end.
        other.setGrid (8, 16);
        second->refresh();
    }

    std::vector<Entry> secondMenu (int cell) { return entries (second->buildMenu (cell)); }

    void paste (int cell)
    {
        const auto m = secondMenu (cell);
        const auto* e = find (m, u8 ("Zellen einfügen (ab hier)"));
        ASSERT_NE (e, nullptr);
        ASSERT_TRUE (e->enabled);
        e->action();
    }
};

// Cells keep their distances: 2, 3 and 9 pasted at 10 land on 10, 11 and 17. The shift of 46 - 38
// = 8 holds for the whole block, so 39..41 becomes 47..49 and 45 becomes 53.
TEST_F (Clipboard, CopiedCellsPasteIntoAnotherProcessorWithOneKeyShift)
{
    edit ([] (trova::Kit& kit)
    {
        kit.cells[2].name = "Kick";
        kit.cells[3].name = "Snare";
        kit.cells[3].keyHigh = 41; // 39..41
        kit.cells[9].name = "Hat";
        kit.mappings = { { 1, 0, 2, (int) trova::P::pan, {} } };
    });
    grid->select ({ 9, 2, 3 }, 3);
    choose (3, "3 Zellen kopieren");
    ASSERT_EQ (notices.size(), 1);
    EXPECT_EQ (notices[0], u8 ("In die Zwischenablage kopiert – in einer anderen Instanz: Rechtsklick > Einfügen"));
    const auto text = *clipboard;
    EXPECT_TRUE (trova::looksLikeCellClipboard (text));
    EXPECT_TRUE (text.contains ("slots=\"2,3,9\""));

    paste (10); // cell 10 plays 46: the block moves up 8 semitones (cell 2 played 38)
    EXPECT_EQ (other.getCell (10).name, "Kick");
    EXPECT_EQ (other.getCell (10).keyLow, 46);
    EXPECT_EQ (other.getCell (11).name, "Snare");
    EXPECT_EQ (other.getCell (11).keyLow, 47);
    EXPECT_EQ (other.getCell (11).keyHigh, 49);
    EXPECT_EQ (other.getCell (17).name, "Hat");
    EXPECT_EQ (other.getCell (17).keyLow, 53);
    EXPECT_EQ (second->getSelection(), (std::vector<int> { 10, 11, 17 }));
    EXPECT_EQ (second->getCurrent(), 10);
    EXPECT_EQ (notices[1], "3 Zellen eingefügt");
    {
        const auto k = other.lockKit();
        EXPECT_TRUE (k->kit.mappings.empty()); // mappings stay behind
    }

    // At 122 the cell from slot 9 would land beyond 127; cells without keys take their own.
    paste (122);
    EXPECT_EQ (other.getCell (122).name, "Kick");
    EXPECT_EQ (other.getCell (122).keyLow, -1);
    EXPECT_EQ (other.getCell (123).name, "Snare");
    // Slot 9 would go to 122 + 7 = 129, so it is missing from the selection and from the notice's
    // count.
    EXPECT_EQ (second->getSelection(), (std::vector<int> { 122, 123 }));
    EXPECT_EQ (notices[2], "2 Zellen eingefügt");
}

// The item is enabled after a quick look at the text: white space may lead, but then the XML
// declaration must come first, and `TrovalinZellen` must occur somewhere. The first case passes
// this and has the right root, but it holds no kit, so nothing is pasted there either.
TEST_F (Clipboard, OnlyTextThatLooksLikeCellsCanBePasted)
{
    struct Case
    {
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        { "\n  \t<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrovalinZellen version=\"1\" slots=\"0\"/>", true },
        { "<TrovalinZellen version=\"1\" slots=\"0\"/>", false },
        { "x <?xml version=\"1.0\"?><TrovalinZellen/>", false },
        { "<?xml version=\"1.0\"?><TrovaKit/>", false },
        { "", false },
        // Passes the quick test; the paste finds another root and pastes nothing.
        { "<?xml version=\"1.0\"?><Other><TrovalinZellen version=\"1\" slots=\"0\"><TrovaKit/></TrovalinZellen></Other>", true },
    };
    for (const auto& c : cases)
    {
        *clipboard = juce::String::fromUTF8 (c.text);
        const auto m = secondMenu (0);
        const auto* e = find (m, u8 ("Zellen einfügen (ab hier)"));
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->enabled, c.enabled) << c.text;
        if (e->enabled)
        {
            // A paste that works selects the cells it filled and leaves a notice. The selection is
            // checked here, the notices after the loop.
            const auto before = second->getSelection();
            e->action();
            EXPECT_EQ (second->getSelection(), before) << c.text;
        }
    }
    EXPECT_EQ (notices.size(), 0) << notices.joinIntoString ("|");
    EXPECT_EQ (other.getCell (0).name, "");
}

// The action keeps the clipboard text read when the menu was built. The second copy replaces the
// shared string while that menu is still held, yet "Erst" is what arrives.
TEST_F (Clipboard, ThePasteUsesTheTextOfTheMomentTheMenuOpened)
{
    edit ([] (trova::Kit& kit) { kit.cells[0].name = "Erst"; });
    grid->copyCells ({ 0 });
    const auto m = secondMenu (4);
    edit ([] (trova::Kit& kit) { kit.cells[0].name = "Dann"; });
    grid->copyCells ({ 0 });
    find (m, u8 ("Zellen einfügen (ab hier)"))->action();
    EXPECT_EQ (other.getCell (4).name, "Erst");
}

} // namespace

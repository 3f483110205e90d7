// The impulse-response slot: which dropped or dragged file it takes, the clicks and the menu,
// and the length line.
#include "ui/controls/IrSlot.h"

#include "i18n/I18n.h"
#include "support/TempDir.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

using trova::test::LanguageScope;
using trova::test::mouseAt;

namespace
{
// Counts the menus instead of opening them (a popup window needs a desktop with a window manager).
struct TestSlot : IrSlot
{
    // The iterator does not search sub-menus, and lastMenuItems restarts at zero on each call: it
    // describes the latest menu, while menus adds up.
    void showMenu (juce::PopupMenu menu) override
    {
        ++menus;
        juce::PopupMenu::MenuItemIterator it (menu);
        lastMenuItems = 0;
        while (it.next())
            ++lastMenuItems;
    }

    int menus = 0;
    int lastMenuItems = 0;
};

struct Slot
{
    // The callbacks capture this, so a Slot has to stay where it was built; a copy would still
    // write into the first one's files and counts.
    Slot()
    {
        slot.setSize (162, 72);
        slot.onFile = [this] (const juce::File& f) { files.add (f.getFullPathName()); };
        slot.onLoad = [this] { ++loads; };
        slot.onClear = [this] { ++clears; };
    }

    TestSlot slot;
    juce::StringArray files;
    int loads = 0, clears = 0;
};

// A folder, a text file and two audio files, one with its extension in capitals.
struct DropFiles
{
    DropFiles()
    {
        folder.createDirectory();
        text.replaceWithText ("no sound");
        aif.replaceWithText ("x");
        wav.replaceWithText ("y");
    }

    // The order carries the test: two entries that must be passed over come first, then x.AIF,
    // then y.wav, so the expected pick is neither the first path nor the last.
    juce::StringArray all() const
    {
        return { folder.getFullPathName(), text.getFullPathName(), aif.getFullPathName(), wav.getFullPathName() };
    }

    // Has to stay above the four files: members are initialised in the order of declaration, and
    // the initialisers below call tmp.file.
    trova::test::TempDir tmp;
    juce::File folder = tmp.file ("Hall.wav"); // a folder, whatever its name says
    juce::File text = tmp.file ("notes.txt");
    juce::File aif = tmp.file ("x.AIF");
    juce::File wav = tmp.file ("y.wav");
};

juce::DragAndDropTarget::SourceDetails drag (const juce::String& description)
{
    return { juce::var (description), nullptr, { 10, 10 } };
}
} // namespace

TEST (IrSlot, FileDropTakesOnlyTheFirstAudioFile)
{
    Slot s;
    DropFiles d;

    EXPECT_TRUE (s.slot.isInterestedInFileDrag (d.all()));
    EXPECT_FALSE (s.slot.isInterestedInFileDrag ({ d.folder.getFullPathName(), d.text.getFullPathName() }));
    EXPECT_FALSE (s.slot.isInterestedInFileDrag ({ "relative/y.wav", d.tmp.file ("gone.wav").getFullPathName() }));

    s.slot.fileDragEnter (d.all(), 5, 5);
    EXPECT_TRUE (s.slot.isHovering());
    s.slot.filesDropped (d.all(), 5, 5);
    // No fileDragExit is sent before this check, so the drop itself has to end the hover.
    EXPECT_FALSE (s.slot.isHovering());
    EXPECT_EQ (s.files, juce::StringArray { d.aif.getFullPathName() });

    // Nothing usable: nothing happens, and an unset callback is not called.
    s.files.clear();
    s.slot.filesDropped ({ d.folder.getFullPathName(), d.text.getFullPathName() }, 5, 5);
    EXPECT_TRUE (s.files.isEmpty());
    s.slot.onFile = nullptr;
    // The list does hold a usable file, so this call gets past the search and up to the missing
    // callback, unlike the drop above.
    s.slot.takeFirstAudio (d.all());
}

TEST (IrSlot, BrowserDragIsTakenByItsDescriptionOnly)
{
    Slot s;
    DropFiles d;
    s.slot.dragPaths = [&d] { return juce::StringArray { d.text.getFullPathName(), d.wav.getFullPathName() }; };

    EXPECT_TRUE (s.slot.isInterestedInDragSource (drag ("trovalin-browser")));
    for (const auto* other : { "trovalin-cells", "", "Trovalin-Browser", "trovalin-browser " })
        EXPECT_FALSE (s.slot.isInterestedInDragSource (drag (other))) << other;

    s.slot.itemDragEnter (drag ("trovalin-browser"));
    EXPECT_TRUE (s.slot.isHovering());
    s.slot.itemDragExit (drag ("trovalin-browser"));
    EXPECT_FALSE (s.slot.isHovering());

    // Entered again because the exit above cleared the hover; without this the check after the
    // drop would hold even if the drop left the hover alone.
    s.slot.itemDragEnter (drag ("trovalin-browser"));
    s.slot.itemDropped (drag ("trovalin-browser"));
    EXPECT_FALSE (s.slot.isHovering());
    // The drop details carry a description but no path, so the files come from dragPaths. Its
    // first entry is the text file, which is skipped.
    EXPECT_EQ (s.files, juce::StringArray { d.wav.getFullPathName() });

    s.slot.dragPaths = nullptr; // no source of paths: nothing
    s.slot.itemDropped (drag ("trovalin-browser"));
    EXPECT_EQ (s.files.size(), 1);
}

TEST (IrSlot, ClicksLoadOpenTheMenuOrDoNothing)
{
    Slot s;
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::Point<float> inside (80.0f, 30.0f);

    // Released outside: the click is withdrawn, whichever button.
    for (const auto mods : { left, right, ctrlLeft })
        for (const auto out : { juce::Point<float> (-1.0f, 30.0f), juce::Point<float> (80.0f, 72.0f),
                                juce::Point<float> (162.0f, 10.0f), juce::Point<float> (10.0f, -3.0f) })
            s.slot.mouseUp (mouseAt (s.slot, out, mods, inside));
    // Twelve releases: three modifier sets at four points. In a component of 162 by 72 the last
    // pixel is at (161, 71), so x = 162 and y = 72 are already outside.
    EXPECT_EQ (s.loads, 0);
    EXPECT_EQ (s.slot.menus, 0);

    s.slot.mouseUp (mouseAt (s.slot, inside, left, inside));
    EXPECT_EQ (s.loads, 1);
    EXPECT_EQ (s.slot.menus, 0);

    for (const auto mods : { right, ctrlLeft })
        s.slot.mouseUp (mouseAt (s.slot, inside, mods, inside));
    EXPECT_EQ (s.slot.menus, 2);
    EXPECT_EQ (s.slot.lastMenuItems, 2);
    EXPECT_EQ (s.loads, 1);
    EXPECT_EQ (s.clears, 0);

    s.slot.onLoad = nullptr; // not set: a click does nothing
    s.slot.mouseUp (mouseAt (s.slot, inside, left, inside));
}

TEST (IrSlot, MenuRemovesOnlyWhileAnImpulseResponseIsSet)
{
    LanguageScope german (trova::german);
    Slot s;

    for (const bool set : { false, true })
    {
        s.slot.irPath = set ? "/ir/Plate.wav" : "";
        auto menu = s.slot.buildMenu();
        juce::StringArray texts;
        std::vector<bool> enabled;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            texts.add (item.text);
            enabled.push_back (item.isEnabled);
            // Runs the action directly, as a pick would, and skips a disabled item. Loading is
            // enabled in both passes and removing only in the second, which gives the 2 loads and
            // 1 clear expected below.
            if (item.isEnabled && item.action)
                item.action();
        }
        EXPECT_EQ (texts, (juce::StringArray { juce::String::fromUTF8 ("IR laden …"), "IR entfernen" }));
        ASSERT_EQ (enabled.size(), 2u);
        EXPECT_TRUE (enabled[0]);
        EXPECT_EQ (enabled[1], set);
    }
    EXPECT_EQ (s.loads, 2);
    EXPECT_EQ (s.clears, 1);
}

TEST (IrSlot, LengthLineKeepsItsDecimalPoint)
{
    for (const int language : { (int) trova::german, (int) trova::chinese })
    {
        LanguageScope scope (language);
        IrSlot slot;
        slot.irPath = "/ir/Plate.wav";

        // Two decimals up to and including 6 s; above that one decimal and the note. So 6.0 reads
        // "6.00 s", while 6.01 reads "6.0 s" plus the note.
        slot.irSeconds = 2.35;
        EXPECT_EQ (slot.lengthText(), "2.35 s");
        slot.irSeconds = 6.0;
        EXPECT_EQ (slot.lengthText(), "6.00 s");
        slot.irSeconds = 6.01;
        EXPECT_EQ (slot.lengthText(), "6.0 s " + trova::tr ("(nur die ersten 6 s)"));
        slot.irSeconds = 8.4;
        EXPECT_TRUE (slot.lengthText().startsWith ("8.4 s ")) << slot.lengthText();

        // irSeconds is still 8.4 here: the missing mark wins over a known length.
        slot.irMissing = true;
        EXPECT_EQ (slot.lengthText(), trova::tr ("fehlt"));
    }
    LanguageScope chinese (trova::chinese);
    // The comparisons above take whatever tr returns and would also hold if it handed the German
    // source back. These two lines rule that out for Chinese.
    EXPECT_NE (trova::tr ("fehlt"), "fehlt");
    EXPECT_NE (trova::tr ("(nur die ersten 6 s)"), "(nur die ersten 6 s)");
}

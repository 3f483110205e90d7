// The view menu through its builder and its handler: what it ticks, what each item changes, and
// what it leaves alone.
#include "EditorFixture.h"
#include "MenuFixture.h"

#include "i18n/Settings.h"
#include "support/EnvVar.h"

#include <optional>

namespace
{
using trova::test::ChangeCounter;
using trova::test::EditorTest;
using trova::test::EnvVar;
using trova::test::itemsOf;
using trova::test::ProcessorAccess;
using Item = juce::PopupMenu::Item;

// Needs the whole text, and returns a copy, so the result stays valid when the list passed in was
// a temporary such as menuItems().
std::optional<Item> find (const std::vector<Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return item;
    return std::nullopt;
}

// The submenu whose title starts with `start`.
std::vector<Item> submenu (const juce::PopupMenu& menu, const juce::String& start)
{
    // A prefix is enough because some titles carry a current value, as in "Sprache (Deutsch)".
    // Items without a submenu are passed over even if their text matches.
    for (const auto& item : itemsOf (menu))
        if (item.subMenu != nullptr && item.text.startsWith (start))
            return itemsOf (*item.subMenu);
    // Records the failure but lets the test run on with an empty list, so the caller's own check
    // fails as well.
    ADD_FAILURE() << "no submenu " << start;
    return {};
}

// Returns a list in menu order, so comparing it with a single text also proves that nothing else
// is ticked.
juce::StringArray ticked (const std::vector<Item>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        if (item.isTicked)
            texts.add (item.text);
    return texts;
}

// The locale variables the system language is read from, for the scope: only LANGUAGE is set.
struct SystemLanguage
{
    explicit SystemLanguage (const char* code) : language ("LANGUAGE", juce::String (code)) {}

    EnvVar language;
    // Cleared so that the locale of the machine running the tests can't decide the result.
    EnvVar all { "LC_ALL", std::nullopt }, messages { "LC_MESSAGES", std::nullopt }, lang { "LANG", std::nullopt };
};

// The menu is built anew on each call, so texts and ticks show the editor's state at that moment.
// Tests change that state, mostly by passing an item id to handleViewMenu, and then ask again.
struct ViewMenu : EditorTest
{
    std::vector<Item> menuItems() { return itemsOf (editor->buildViewMenu()); }
    juce::StringArray sizeTicks()
    {
        juce::StringArray sizes;
        // Sizes are picked by their seven consecutive ids, not by text, so ticks on other items
        // stay out.
        for (const auto& item : menuItems())
            if (item.itemID >= TrovalinEditor::scaleFirst && item.itemID < TrovalinEditor::scaleFirst + 7 && item.isTicked)
                sizes.add (item.text);
        return sizes;
    }
};

TEST_F (ViewMenu, ItemsInTheirOrder)
{
    juce::StringArray texts;
    // Separators get a text of their own, so their places are compared along with the items.
    for (const auto& item : menuItems())
        texts.add (item.isSeparator ? juce::String ("--") : item.text);
    const juce::StringArray expected { "Sprache (Deutsch)", "--", juce::String::fromUTF8 ("Fenstergröße"), "75 %", "90 %",
                                       "100 %", "115 %", "125 %", "150 %", "175 %", "--",
                                       juce::String::fromUTF8 ("Raster: 4 × 8"), "Zeilen", "Spalten", "--",
                                       "Klaviatur zeigen", juce::String::fromUTF8 ("Zelle per MIDI-Note wählen"),
                                       "Zellfarbe als ganze Zelle (statt Balken)",
                                       juce::String::fromUTF8 ("Browser über die Oberfläche legen (Fenster nicht verbreitern)"),
                                       "Matrix zeigt Samplenamen statt Zellnamen", "Schrift-Laufweite" };
    EXPECT_EQ (texts, expected);

    const auto items = menuItems();
    // The sizes are not in a submenu: they stand in the main menu below this header.
    EXPECT_TRUE (find (items, juce::String::fromUTF8 ("Fenstergröße"))->isSectionHeader);
    EXPECT_EQ (ticked (submenu (editor->buildViewMenu(), "Zeilen")), juce::StringArray { "4" });
    EXPECT_EQ (submenu (editor->buildViewMenu(), "Spalten").size(), 16u);
    EXPECT_EQ (ticked (submenu (editor->buildViewMenu(), "Schrift")), juce::StringArray { "Normal" });
    for (const char* text : { "Klaviatur zeigen", "Zellfarbe als ganze Zelle (statt Balken)" })
        EXPECT_FALSE (find (items, text)->isTicked) << text;
}

TEST_F (ViewMenu, ASizeIsTickedWithinTwoOfTheScale)
{
    struct Case { int height; const char* tick; };
    // The scale follows from the height over 720: 533 gives 74.0 and 554 gives 76.9, both within
    // two of 75, while 576 gives 80, too far from 75 and from 90. A height of 0 has no usable
    // scale and counts as 100 %.
    for (auto c : { Case { 720, "100 %" }, Case { 533, "75 %" }, Case { 554, "75 %" }, Case { 576, nullptr },
                    Case { 826, "115 %" }, Case { 1260, "175 %" }, Case { 0, "100 %" } })
    {
        editor->setSize (c.height * 4 / 3, c.height);
        const auto ticks = sizeTicks();
        if (c.tick == nullptr)
            EXPECT_TRUE (ticks.isEmpty()) << c.height << ": " << ticks.joinIntoString (", ");
        else
            EXPECT_EQ (ticks, juce::StringArray { c.tick }) << c.height;
    }

    // The id's offset is the place in the size list, counted from 0: 75, 90, 100, 115, 125, 150.
    editor->handleViewMenu (TrovalinEditor::scaleFirst + 5); // 150 %
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 1080);
    EXPECT_EQ (sizeTicks(), juce::StringArray { "150 %" });
}

TEST_F (ViewMenu, TheLanguageSubmenu)
{
    // Set before the menu is built, since the automatic entry names the system's language.
    SystemLanguage system ("fr_FR.UTF-8");
    auto languages = submenu (editor->buildViewMenu(), "Sprache");
    // The automatic entry, a separator and seven languages.
    ASSERT_EQ (languages.size(), 9u);
    EXPECT_EQ (languages[0].text, juce::String::fromUTF8 ("Automatisch (Français)"));
    EXPECT_TRUE (languages[1].isSeparator);
    EXPECT_EQ (languages[6].text, juce::String::fromUTF8 ("中文"));
    // A fixed language is set, so the automatic entry shows what it would choose but has no tick.
    EXPECT_EQ (ticked (languages), juce::StringArray { "Deutsch" });
    // A language's id is its constant plus one after the automatic id, so it doesn't depend on the
    // row.
    EXPECT_EQ (languages[3].itemID, TrovalinEditor::languageAuto + 1 + trova::english);

    // Following the system: the system's language names the submenu and "Automatisch" is ticked.
    editor->handleViewMenu (TrovalinEditor::languageAuto);
    EXPECT_EQ (trova::languageSetting(), -1);
    EXPECT_EQ (trova::effectiveLanguage(), trova::french);
    // The menu is now in French, so looking for "Sprache" would fail; the submenu is taken by its
    // place instead.
    const auto items = itemsOf (editor->buildViewMenu());
    EXPECT_EQ (items[0].text, juce::String::fromUTF8 ("Langue (Français)"));
    languages = itemsOf (*items[0].subMenu);
    EXPECT_EQ (ticked (languages), juce::StringArray { juce::String::fromUTF8 ("Automatique (Français)") });
    // The open editor has its new texts without being reopened and with no messages pumped in
    // between.
    EXPECT_EQ (editor->kitLabel.getText(), "Kit : Nouveau kit (non enregistré)");
}

TEST_F (ViewMenu, ALanguageChoiceTellsTheEditorsOnlyWhenTheLanguageInEffectChanges)
{
    SystemLanguage system ("de_DE.UTF-8");
    ChangeCounter told (trova::languageBroadcaster());

    // The setting changes from a fixed German to -1, but the effective language stays German, so
    // it is written and not broadcast.
    editor->handleViewMenu (TrovalinEditor::languageAuto); // German either way
    EXPECT_EQ (trova::languageSetting(), -1);
    EXPECT_EQ (told.count, 0);
    // The default of 99 tells a missing entry apart from a stored -1.
    EXPECT_EQ (trova::openSettings()->getIntValue ("language", 99), -1);

    editor->handleViewMenu (TrovalinEditor::languageAuto + 1 + trova::russian);
    EXPECT_EQ (told.count, 1);
    EXPECT_EQ (trova::openSettings()->getIntValue ("language", 99), trova::russian);
    EXPECT_EQ (editor->cellTitle.getText(), juce::String::fromUTF8 ("Ячейка 1"));
}

TEST_F (ViewMenu, RowsAndColumnsKeepTheOtherCount)
{
    // Here the offset is the count itself, not a place in a list: + 3 means three rows, and + 16
    // below means sixteen columns.
    editor->handleViewMenu (TrovalinEditor::rowsFirst + 3);
    {
        // Held only within this block, so the kit is free again when the next choice changes it.
        const auto k = processor.lockKit();
        EXPECT_EQ (k->kit.rows, 3);
        EXPECT_EQ (k->kit.columns, 8);
    }
    editor->handleViewMenu (TrovalinEditor::columnsFirst + 16);
    {
        const auto k = processor.lockKit();
        EXPECT_EQ (k->kit.rows, 3);
        EXPECT_EQ (k->kit.columns, 16);
    }
    const auto items = menuItems();
    EXPECT_TRUE (find (items, juce::String::fromUTF8 ("Raster: 3 × 16")).has_value());
    EXPECT_EQ (ticked (submenu (editor->buildViewMenu(), "Spalten")), juce::StringArray { "16" });
}

TEST_F (ViewMenu, TheSpacingInEffectWritesAndSendsNothing)
{
    trova::test::LanguageScope spaced (trova::german, 1);
    // Deleted after the scope has set its spacing, so a file found below could only come from the
    // menu choice.
    trova::settingsFile().deleteFile();
    ChangeCounter told (trova::languageBroadcaster());

    // Spacing 1 is already in effect, so choosing it again is no change. The next choice, 2, is
    // one: it is stored, broadcast once and seen in the label's font.
    editor->handleViewMenu (TrovalinEditor::spacingFirst + 1);
    EXPECT_EQ (told.count, 0);
    EXPECT_FALSE (trova::settingsFile().existsAsFile());

    editor->handleViewMenu (TrovalinEditor::spacingFirst + 2);
    EXPECT_EQ (told.count, 1);
    EXPECT_EQ (trova::openSettings()->getIntValue ("letterSpacing", -1), 2);
    EXPECT_FLOAT_EQ (ostrel::letterSpacing(), 0.07f);
    EXPECT_FLOAT_EQ (editor->kitLabel.getFont().getExtraKerningFactor(), 0.07f);
    EXPECT_EQ (ticked (submenu (editor->buildViewMenu(), "Schrift")), juce::StringArray { "Gesperrt" });
}

TEST_F (ViewMenu, TheKeyboardKeepsTheScale)
{
    editor->applyScale (1.25);
    ASSERT_EQ (editor->getHeight(), 900);

    editor->handleViewMenu (TrovalinEditor::keyboardItem);
    EXPECT_TRUE (editor->keyboard.isVisible());
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 963); // 770 x 1.25, rounded
    // The scale must now be measured against 770: 963 / 770 = 1.25. Against 720 it would be 1.34
    // and no size would be ticked.
    EXPECT_EQ (sizeTicks(), juce::StringArray { "125 %" });
    EXPECT_TRUE (find (menuItems(), "Klaviatur zeigen")->isTicked);
    EXPECT_TRUE (processor.getUiState().keyboard);

    editor->handleViewMenu (TrovalinEditor::keyboardItem);
    EXPECT_FALSE (editor->keyboard.isVisible());
    // Hiding the keyboard gives exactly 720 x 1.25 again, so the rounding to 963 leaves no trace
    // in the scale.
    EXPECT_EQ (editor->getHeight(), 900);
    EXPECT_FALSE (processor.getUiState().keyboard);
}

TEST_F (ViewMenu, TheOverlayLaysTheBrowserOverTheSurface)
{
    editor->browser.setVisible (true);
    // Applied after the browser is shown, so that its 340 are part of the width.
    editor->applyScale (1.5);
    ASSERT_EQ (editor->getWidth(), 1950); // (960 + 340) x 1.5

    editor->handleViewMenu (TrovalinEditor::overlayItem);
    EXPECT_TRUE (processor.getUiState().browserOverlay);
    // The browser no longer counts: 960 x 1.5. The height and with it the scale stay the same.
    EXPECT_EQ (editor->getWidth(), 1440);
    EXPECT_EQ (editor->getHeight(), 1080);
    EXPECT_TRUE (find (menuItems(), juce::String::fromUTF8 ("Browser über die Oberfläche legen (Fenster nicht verbreitern)"))->isTicked);

    editor->handleViewMenu (TrovalinEditor::overlayItem);
    EXPECT_FALSE (processor.getUiState().browserOverlay);
    EXPECT_EQ (editor->getWidth(), 1950);
}

TEST_F (ViewMenu, ColourAndNamesChangeOnlyWhatTheGridDraws)
{
    ChangeCounter changes (processor.broadcaster);
    // Kept to compare with later: an equal snapshot means that the choices in between published no
    // new one.
    const auto before = trova::test::pendingSnapshot (processor);

    editor->handleViewMenu (TrovalinEditor::fullColourItem);
    {
        const auto k = processor.lockKit();
        EXPECT_TRUE (k->kit.fullColour);
    }
    EXPECT_EQ (changes.take(), 1);
    EXPECT_EQ (trova::test::pendingSnapshot (processor), before) << "nothing heard changed: no publish";
    EXPECT_TRUE (find (menuItems(), "Zellfarbe als ganze Zelle (statt Balken)")->isTicked);

    editor->handleViewMenu (TrovalinEditor::sampleNamesItem);
    {
        const auto k = processor.lockKit();
        EXPECT_TRUE (k->kit.showSampleNames);
    }
    // The counter is a running total, so each choice adds exactly one.
    EXPECT_EQ (changes.take(), 2);
    EXPECT_TRUE (find (menuItems(), "Matrix zeigt Samplenamen statt Zellnamen")->isTicked);
    editor->handleViewMenu (TrovalinEditor::sampleNamesItem);
    EXPECT_EQ (changes.take(), 3);
    editor->handleViewMenu (TrovalinEditor::fullColourItem);
    EXPECT_EQ (changes.take(), 4);
    {
        const auto k = processor.lockKit();
        EXPECT_FALSE (k->kit.showSampleNames);
        EXPECT_FALSE (k->kit.fullColour);
    }
    editor->handleViewMenu (0); // dismissed: nothing
    EXPECT_EQ (changes.take(), 4);
    EXPECT_EQ (trova::test::pendingSnapshot (processor), before);
}

TEST_F (ViewMenu, TheViewButtonOpensItInsideTheWindowAndTheChoiceIsActedOn)
{
    auto menuWindow = [this]() -> juce::Component*
    {
        // The open menu is a child of the editor and is found by its component name. It is
        // searched for again after the choice, because the earlier pointer may no longer be valid
        // by then.
        for (auto* c : editor->getChildren())
            if (c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    };

    editor->viewButton.triggerClick();
    // triggerClick only posts the click, so the menu is not there until messages have run.
    trova::test::pumpMessages();
    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->isOnDesktop());

    // As the arrow keys go: "Sprache", the seven sizes, "Zeilen", "Spalten", then the keyboard.
    for (int i = 0; i < 11; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The choice reaches the handler through a message too, so the checks have to wait for this.
    trova::test::pumpMessages();
    EXPECT_EQ (menuWindow(), nullptr);
    EXPECT_TRUE (editor->keyboard.isVisible());
    EXPECT_EQ (editor->getHeight(), 770);
}

} // namespace

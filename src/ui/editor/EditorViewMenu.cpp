// The view menu ("Ansicht ▾"): language, window size, the grid's rows and columns, the on-screen
// keyboard, cell selection by MIDI note, the cell colour style, the browser overlay, sample names
// in the grid and the letter spacing. Built afresh at each opening by a function the tests read,
// and acted on by item id.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"

#include <cmath>

void TrovalinEditor::setUpViewAndMeters()
{
    viewButton.onClick = [this] { showViewMenu(); };
    midiSelectButton.onClick = [this] { setMidiSelect (midiSelectButton.getToggleState()); };
    midiSelectButton.setToggleState (processor.getUiState().midiSelect, juce::dontSendNotification);
    // Both sit on the surface whatever else the top bar holds (adding them again changes nothing).
    content.addAndMakeVisible (midiSelectButton);
    content.addAndMakeVisible (viewButton);

    limiterMeter.setTooltip (
        trova::tr ("Pegelreduktion des Limiters. Er schaut 1 ms voraus; diese Latenz meldet Trovalin dem Host, solange der Limiter an ist."));
}

juce::PopupMenu TrovalinEditor::buildViewMenu()
{
    juce::PopupMenu menu;

    // 1. Language.
    const int setting = trova::languageSetting();
    const int system = trova::systemLanguage();
    juce::PopupMenu languages;
    languages.addItem (languageAuto, trova::tr ("Automatisch (%1)", trova::languageName (system)), true, setting < 0);
    languages.addSeparator();
    for (int lang = trova::german; lang <= trova::russian; ++lang)
        languages.addItem (languageAuto + 1 + lang, trova::languageName (lang), true, setting == lang);
    menu.addSubMenu (trova::tr ("Sprache") + " (" + trova::languageName (setting >= 0 ? setting : system) + ")", languages);

    // 2. Window size: an item is ticked when the scale is within 2 of it, so 74 and 77 tick 75.
    menu.addSeparator();
    menu.addSectionHeader (trova::tr ("Fenstergröße"));
    const int scale = getHeight() > 0 ? (int) std::lround (getHeight() * 100.0 / designHeightNow()) : 100;
    for (size_t i = 0; i < viewScales.size(); ++i)
        menu.addItem (scaleFirst + (int) i, juce::String (viewScales[i]) + " %", true, std::abs (scale - viewScales[i]) <= 2);

    // 3. The grid.
    int rows = 0, columns = 0;
    bool fullColour = false, sampleNames = false;
    {
        const auto k = processor.lockKit();
        rows = k->kit.rows;
        columns = k->kit.columns;
        fullColour = k->kit.fullColour;
        sampleNames = k->kit.showSampleNames;
    }
    menu.addSeparator();
    menu.addSectionHeader (trova::tr ("Raster: ") + juce::String (rows) + juce::String::fromUTF8 (" × ") + juce::String (columns));
    juce::PopupMenu rowItems, columnItems;
    for (int r = 1; r <= 8; ++r)
        rowItems.addItem (rowsFirst + r, juce::String (r), true, r == rows);
    for (int c = 1; c <= 16; ++c)
        columnItems.addItem (columnsFirst + c, juce::String (c), true, c == columns);
    menu.addSubMenu (trova::tr ("Zeilen"), rowItems);
    menu.addSubMenu (trova::tr ("Spalten"), columnItems);

    // 4. Switches.
    const auto ui = processor.getUiState();
    menu.addSeparator();
    menu.addItem (keyboardItem, trova::tr ("Klaviatur zeigen"), true, keyboard.isVisible());
    menu.addItem (midiSelectItem, trova::tr ("Zelle per MIDI-Note wählen"), true, ui.midiSelect);
    menu.addItem (fullColourItem, trova::tr ("Zellfarbe als ganze Zelle (statt Balken)"), true, fullColour);
    menu.addItem (overlayItem, trova::tr ("Browser über die Oberfläche legen (Fenster nicht verbreitern)"), true,
                  ui.browserOverlay);
    menu.addItem (sampleNamesItem, trova::tr ("Matrix zeigt Samplenamen statt Zellnamen"), true, sampleNames);

    // 5. Letter spacing.
    const int spacing = trova::letterSpacingSetting();
    juce::PopupMenu spacingItems;
    spacingItems.addItem (spacingFirst + 0, trova::tr ("Normal"), true, spacing == 0);
    spacingItems.addItem (spacingFirst + 1, trova::tr ("Etwas gesperrt"), true, spacing == 1);
    spacingItems.addItem (spacingFirst + 2, trova::tr ("Gesperrt"), true, spacing == 2);
    menu.addSubMenu (trova::tr ("Schrift-Laufweite"), spacingItems);
    return menu;
}

void TrovalinEditor::showViewMenu()
{
    auto menu = buildViewMenu();
    ostrel::showMenu (std::move (menu), ostrel::menuFor (&viewButton),
                        [safe = juce::Component::SafePointer<TrovalinEditor> (this)] (int id)
                        {
                            if (safe != nullptr)
                                safe->handleViewMenu (id);
                        });
}

void TrovalinEditor::handleViewMenu (int id)
{
    if (id >= languageAuto && id <= languageAuto + 1 + trova::russian)
    {
        // Stores the setting; tells every editor (this one included) only when the language in
        // effect changes.
        trova::setLanguageSetting (id - languageAuto - 1);
        return;
    }
    if (id >= scaleFirst && id < scaleFirst + (int) viewScales.size())
    {
        applyScale (juce::jlimit (60, 200, viewScales[(size_t) (id - scaleFirst)]) / 100.0);
        return;
    }
    if (id > rowsFirst && id <= rowsFirst + 8)
    {
        int columns = 0;
        {
            const auto k = processor.lockKit();
            columns = k->kit.columns;
        }
        processor.setGrid (id - rowsFirst, columns);
        return;
    }
    if (id > columnsFirst && id <= columnsFirst + 16)
    {
        int rows = 0;
        {
            const auto k = processor.lockKit();
            rows = k->kit.rows;
        }
        processor.setGrid (rows, id - columnsFirst);
        return;
    }
    if (id >= spacingFirst && id <= spacingFirst + 2)
    {
        // Nothing is written or sent for the spacing already in effect.
        trova::setLetterSpacingSetting (id - spacingFirst);
        return;
    }

    switch (id)
    {
        case keyboardItem:
        {
            // The window grows or shrinks by the keyboard at the scale it has.
            const double scale = currentScale();
            keyboard.setVisible (! keyboard.isVisible());
            // Stored at once, as the overlay switch is; the layout's own store writes the same.
            auto ui = processor.getUiState();
            ui.keyboard = keyboard.isVisible();
            processor.setUiState (ui);
            applyScale (scale);
            break;
        }
        case midiSelectItem:
            setMidiSelect (! processor.getUiState().midiSelect);
            break;
        case fullColourItem:
        {
            {
                auto k = processor.lockKit();
                k->kit.fullColour = ! k->kit.fullColour;
            }
            processor.broadcaster.sendChangeMessage(); // only the drawing changes: no publish
            break;
        }
        case overlayItem:
        {
            const double scale = currentScale();
            auto ui = processor.getUiState();
            ui.browserOverlay = ! ui.browserOverlay;
            processor.setUiState (ui);
            applyScale (scale); // a docked browser widens the window, one laid over it does not
            break;
        }
        case sampleNamesItem:
        {
            bool shown = false;
            {
                const auto k = processor.lockKit();
                shown = k->kit.showSampleNames;
            }
            processor.setShowSampleNames (! shown);
            break;
        }
        default:
            break;
    }
}

void TrovalinEditor::setMidiSelect (bool on)
{
    auto ui = processor.getUiState();
    ui.midiSelect = on;
    processor.setUiState (ui);
    midiSelectButton.setToggleState (on, juce::dontSendNotification);
    showStatus (on ? trova::tr ("Eingehende MIDI-Noten wählen jetzt die Zelle") : trova::tr ("Zellwahl per MIDI aus"));
}

// Cell presets from the editor: saving a cell as a preset, loading one into the selected cells
// from a dialog, and the "Preset ▾" menu with the presets of the preset folder as a tree. The
// processor reads presets and puts them into cells; writing is its kit writer's.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "ui/RevealFolder.h"
#include "ui/editor/PresetTree.h"

#include <algorithm>

namespace
{
const char* const presetPattern = "*.trovazelle";
const char* const presetExtension = ".trovazelle";


// The closest folder that exists, so a dialog opens there rather than in the working folder.
juce::File existingFolderAt (juce::File f)
{
    while (f != juce::File() && ! f.isDirectory() && f.getParentDirectory() != f)
        f = f.getParentDirectory();
    return f.isDirectory() ? f : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

// ---- saving ----

void TrovalinEditor::saveCellPreset (int cell)
{
    if (! trova::validCell (cell))
        return;

    const auto c = processor.getCell (cell);
    auto name = c.name;
    if (name.isEmpty() && ! c.layers.empty())
        name = juce::File::createFileWithoutCheckingPath (c.layers.front().ref.file).getFileNameWithoutExtension();
    name = juce::File::createLegalFileName (name).trim();
    if (name.isEmpty() || name.containsOnly ("."))
        name = trova::tr ("Zelle");

    const auto folder = TrovalinProcessor::lastPresetDir();
    folder.createDirectory(); // the dialog opens there; a failure shows in the dialog itself

    // Without the dialog's own warning: the file written may not be the one chosen (it gets the
    // preset extension), so saveCellPresetChosen asks about the file it would replace.
    openChooser (trova::tr ("Zelle als Preset speichern"), folder.getChildFile (name + presetExtension), presetPattern,
                 juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, cell] (const juce::File& f) { saveCellPresetChosen (cell, f); });
}

void TrovalinEditor::saveCellPresetChosen (int cell, const juce::File& chosen)
{
    if (chosen == juce::File() || ! trova::validCell (cell))
        return;

    const auto file = chosen.withFileExtension (presetExtension);
    // An empty cell is told before anything is asked about the file.
    if (! processor.getCell (cell).hasSound())
    {
        showStatus (trova::tr ("Die Zelle ist leer."), true);
        return;
    }

    if (file.exists())
    {
        confirmInside (trova::tr ("Zelle als Preset speichern"), trova::tr ("„%1“ gibt es schon. Ersetzen?", file.getFileName()),
                       trova::tr ("Ersetzen"), [this, cell, file] { writeCellPreset (cell, file); });
        return;
    }
    writeCellPreset (cell, file);
}

void TrovalinEditor::writeCellPreset (int cell, const juce::File& file)
{
    // The cell as it is now (the question may have taken a while), in a kit of one cell.
    trova::Kit kit;
    {
        const auto k = processor.lockKit();
        kit.cells[0] = k->kit.cells[(size_t) cell];
    }
    auto& c = kit.cells[0];
    if (! c.hasSound())
    {
        showStatus (trova::tr ("Die Zelle ist leer."), true);
        return;
    }

    kit.name = file.getFileNameWithoutExtension();
    kit.rows = 1;
    kit.columns = 1;
    if (c.source == trova::Source::sample)
        c.name = kit.name; // a sample cell takes the preset's name; a synth keeps its own

    juce::String message;
    if (! TrovalinProcessor::writeKitFile (kit, file, true, message))
    {
        showStatus (message, true);
        return;
    }

    TrovalinProcessor::rememberPresetDir (file.getParentDirectory());
    if (browser.isVisible())
        browser.refreshPlaces();

    // Saved; a warning (missing samples not copied) turns the line into an alert.
    auto text = trova::tr ("Preset gespeichert: ") + file.getFileName();
    if (message.isNotEmpty())
        text << " · " << message;
    showStatus (text, message.isNotEmpty());
}

// ---- loading ----

void TrovalinEditor::loadCellPreset (int cell)
{
    if (! trova::validCell (cell))
        return;
    openChooser (trova::tr ("Zellen-Preset laden"), TrovalinProcessor::lastPresetDir(), presetPattern,
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, cell] (const juce::File& f) { loadCellPresetChosen (cell, f); });
}

void TrovalinEditor::loadCellPresetChosen (int cell, const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || ! trova::validCell (cell))
        return;
    TrovalinProcessor::rememberPresetDir (file.getParentDirectory());

    // Into the selection when the cell is part of it, else into that cell alone.
    auto targets = matrix.getSelection();
    if (std::find (targets.begin(), targets.end(), cell) == targets.end())
        targets = { cell };
    loadPresetInto (targets, file, false);
}

void TrovalinEditor::loadPresetInto (const std::vector<int>& cells, const juce::File& file, bool tellSuccess)
{
    juce::String error;
    processor.loadCellPreset (cells, file, error);
    if (error.isNotEmpty())
        showStatus (error, true);
    else if (tellSuccess && ! cells.empty())
        showStatus (trova::tr ("Preset geladen: ") + file.getFileNameWithoutExtension());
}

// ---- the menu ----

juce::PopupMenu TrovalinEditor::buildPresetMenu()
{
    juce::PopupMenu menu;
    const auto focus = processor.getCell (focusCell);
    menu.addItem (presetSaveItem, trova::tr ("Zelle als Preset speichern …"), focus.hasSound());

    menu.addSeparator();
    const int selected = (int) matrix.getSelection().size();
    menu.addSectionHeader (selected < 2 ? trova::tr ("Laden") : trova::tr ("Laden in %1 Zellen", juce::String (selected)));

    // The folder may be any folder, the home folder too: the tree is read within limits, and
    // says so when it had to stop.
    const auto folder = TrovalinProcessor::cellPresetFolder();
    auto tree = trova::presets::buildTree (folder, presetFirst);
    presetMenuFiles = std::move (tree.files);
    for (juce::PopupMenu::MenuItemIterator it (tree.menu); it.next();)
        menu.addItem (std::move (it.getItem()));
    if (presetMenuFiles.isEmpty() && ! tree.cut)
        menu.addItem (presetEmptyItem, trova::tr ("(noch keine Presets im Preset-Ordner)"), false);
    if (tree.cut)
        menu.addItem (presetCutItem, trova::tr ("(Liste gekürzt: zu viele Ordner oder Presets)"), false);

    menu.addSeparator();
    menu.addItem (presetFromFileItem, trova::tr ("Aus Datei laden …"));
    menu.addItem (presetRevealItem, trova::tr ("Preset-Ordner im Dateimanager zeigen"));
    menu.addItem (presetFolderItem, trova::tr ("Preset-Ordner wählen …") + "  (" + folder.getFileName() + ")");
    return menu;
}

void TrovalinEditor::handlePresetMenu (int id)
{
    switch (id)
    {
        case presetSaveItem:
            saveCellPreset (focusCell);
            return;
        case presetFromFileItem:
            loadCellPreset (focusCell);
            return;
        case presetRevealItem:
            revealPresetFolder();
            return;
        case presetFolderItem:
            choosePresetFolder();
            return;
        default:
            break;
    }

    const int index = id - presetFirst;
    if (id >= presetFirst && index < presetMenuFiles.size())
        loadPresetInto (matrix.getSelection(), presetMenuFiles[index], true);
}

void TrovalinEditor::showPresetMenu()
{
    juce::Component::SafePointer<TrovalinEditor> editor (this);
    ostrel::showMenu (buildPresetMenu(), ostrel::menuFor (&presetButton), [editor] (int id)
    {
        if (editor != nullptr)
            editor->handlePresetMenu (id);
    });
}

// ---- the preset folder ----

void TrovalinEditor::revealPresetFolder()
{
    const auto folder = TrovalinProcessor::cellPresetFolder();
    folder.createDirectory();
    // Started without a shell: the folder's name is one argument, whatever it holds.
    if (! trova::revealFolder (folder))
        showStatus (trova::tr ("Dateimanager lässt sich nicht öffnen: ") + folder.getFullPathName(), true);
}

void TrovalinEditor::choosePresetFolder()
{
    openChooser (trova::tr ("Ordner für Zellen-Presets wählen"),
                 existingFolderAt (TrovalinProcessor::cellPresetFolder().getParentDirectory()), "*",
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                 [this] (const juce::File& f) { presetFolderChosen (f); });
}

void TrovalinEditor::presetFolderChosen (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    if (auto settings = trova::openSettings())
    {
        settings->setValue ("presetFolder", folder.getFullPathName());
        settings->saveIfNeeded();
    }
    TrovalinProcessor::rememberPresetDir (folder);
    showStatus (trova::tr ("Preset-Ordner: ") + folder.getFullPathName());
    if (browser.isVisible())
        browser.refreshPlaces();
}

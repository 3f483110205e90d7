// Samples for cells from the editor's dialogs: a sample for the focused cell ("Sample …" and the
// grid's "Sample laden …"), a folder in which the kit's missing samples are searched
// ("Sample-Ordner …" and the banner's "Ordner durchsuchen …"), and a replacement for the focused
// cell's first missing sample (the banner's "Datei zuordnen …"). Decoding, searching and relinking
// are the processor's, on its worker pools.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "model/SampleRef.h"

juce::String TrovalinEditor::audioDialogPattern()
{
    // The framework's dialog matches patterns with letter case on Linux: the upper-case
    // extensions of sample packs made elsewhere ("KICK.WAV") are listed too.
    return trova::audioWildcard() + ";" + trova::audioWildcard().toUpperCase();
}

// ---- a sample for the focused cell ----

void TrovalinEditor::chooseSample()
{
    const int cell = focusCell; // the dialog's answer goes to the cell it was opened for
    openChooser (trova::tr ("Sample für Zelle ") + juce::String (cell + 1), {}, audioDialogPattern(),
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, cell] (const juce::File& f) { sampleChosen (cell, f); });
}

void TrovalinEditor::sampleChosen (int cell, const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || ! trova::validCell (cell))
        return;
    processor.loadSample (cell, file);
}

// ---- a folder to search for missing samples ----

void TrovalinEditor::searchMissing()
{
    openChooser (trova::tr ("Ordner mit Samples wählen"), juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*",
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                 [this] (const juce::File& f) { searchFolderChosen (f); });
}

void TrovalinEditor::searchFolderChosen (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    processor.searchMissingIn (folder);
}

// ---- a replacement for a missing sample ----

void TrovalinEditor::assignMissing()
{
    const int cell = focusCell;
    const auto c = processor.getCell (cell);
    int layer = -1;
    for (int i = 0; i < (int) c.layers.size() && layer < 0; ++i)
        if (c.layers[(size_t) i].missing)
            layer = i;
    if (layer < 0)
        return; // nothing of this cell is missing

    openChooser (trova::tr ("Ersatz für ") + c.layers[(size_t) layer].ref.file, {}, audioDialogPattern(),
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this, cell, layer] (const juce::File& f) { replacementChosen (cell, layer, f); });
}

void TrovalinEditor::replacementChosen (int cell, int layer, const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || ! trova::validCell (cell))
        return;
    processor.assignSample (cell, layer, file);
}

// The impulse-response slot's three requests: a file from the dialog, a file (dropped or chosen)
// and the removal. Neither publishes: the processor's clock sees the changed layer and rebuilds
// the convolution hall's impulse from it.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"

juce::File TrovalinEditor::irDialogStart() const
{
    const auto ir = processor.getIr();
    juce::File folder;
    if (ir.sample != nullptr && juce::File::isAbsolutePath (ir.sample->path))
    {
        folder = juce::File (ir.sample->path).getParentDirectory();
    }
    else
    {
        const auto k = processor.lockKit();
        if (juce::File::isAbsolutePath (k->kitFile))
            folder = juce::File (k->kitFile).getParentDirectory();
    }
    if (folder.isDirectory())
        return folder;

    // The desktop's music folder (XDG), or the home folder where there is none.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void TrovalinEditor::browseIr()
{
    openChooser (trova::tr ("Impulsantwort (Audiodatei) wählen"), irDialogStart(), audioDialogPattern(),
                 juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                 [this] (const juce::File& f) { irChosen (f); });
}

void TrovalinEditor::irChosen (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return;
    irSlot.takeFirstAudio ({ file.getFullPathName() }); // an audio file only, as if dropped
}

void TrovalinEditor::loadIrFile (const juce::File& file)
{
    // Told once the layer holds the file decoded (reportIrLoaded), not now: a file that cannot
    // be decoded arrives as the processor's notice and is never reported as loaded.
    irBefore = processor.getIr().sample;
    irAwaited = file;
    processor.loadIr (file);
}

void TrovalinEditor::clearIr()
{
    {
        auto k = processor.lockKit();
        k->kit.ir = trova::Layer(); // no reference, velocity 0..127, round robin 0, no sample
    }
    processor.broadcaster.sendChangeMessage();
}

void TrovalinEditor::reportIrLoaded()
{
    if (irAwaited == juce::File())
        return;

    const auto ir = processor.getIr();
    const bool holds = ir.sample != nullptr && ir.ref.path == irAwaited.getFullPathName();
    const bool idle = processor.busyJobs() == 0;

    // The awaited load has run when the layer holds a sample it did not hold before, or when no
    // job is left at all (the same file loaded again decodes to the same sample).
    if (holds && (ir.sample != irBefore || idle))
    {
        showStatus (trova::tr ("IR geladen: ") + irAwaited.getFileName());
        irAwaited = juce::File();
        irBefore.reset();
    }
    else if (idle)
    {
        // Failed (the notice says why) or dropped for a kit that brought its own.
        irAwaited = juce::File();
        irBefore.reset();
    }
}

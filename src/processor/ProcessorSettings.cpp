/*
 * Moves four settings between the settings file and the processor's locked kit state.
 * ProcessorSettings translates between file values and a plain struct, with lists stored one entry
 * per line; readSettings and saveSettings copy that struct into or out of the state. The file is
 * read before the kit lock is taken and written after it is released. A change therefore goes into
 * the state first and is then saved, as showAllPlaces does.
 */
#include "processor/ProcessorSettings.h"

#include "i18n/Settings.h"
#include "processor/TrovalinProcessor.h"

namespace trova
{

namespace
{
const char* const searchRootsKey = "searchRoots";
const char* const hiddenPlacesKey = "hiddenPlaces";
const char* const previewInContextKey = "previewInContext";
const char* const previewLoopKey = "previewLoop";
} // namespace

ProcessorSettings ProcessorSettings::read (const juce::PropertiesFile& file)
{
    ProcessorSettings s;

    for (const auto& line : juce::StringArray::fromLines (file.getValue (searchRootsKey, {})))
    {
        // Blank lines fail this test too, so an absent or empty value gives no folders.
        if (! (line.startsWithChar ('/') || line.startsWithChar ('~')))
            continue;
        const juce::File folder (line);
        s.searchRoots.addIfNotAlreadyThere (folder);
    }

    // The trim serves only the test; a line that passes is kept with its outer spaces.
    for (const auto& line : juce::StringArray::fromLines (file.getValue (hiddenPlacesKey, {})))
        if (line.trim().isNotEmpty())
            s.hiddenPlaces.add (line);

    s.previewInContext = file.getBoolValue (previewInContextKey, true);
    s.previewLoop = file.getBoolValue (previewLoopKey, false);
    return s;
}

void ProcessorSettings::write (juce::PropertiesFile& file) const
{
    juce::StringArray paths;
    for (const auto& f : searchRoots)
        paths.add (f.getFullPathName());

    file.setValue (searchRootsKey, paths.joinIntoString ("\n"));
    file.setValue (hiddenPlacesKey, hiddenPlaces.joinIntoString ("\n"));
    file.setValue (previewInContextKey, previewInContext);
    file.setValue (previewLoopKey, previewLoop);
}

} // namespace trova

void TrovalinProcessor::readSettings()
{
    const auto file = trova::openSettings();
    const auto s = trova::ProcessorSettings::read (*file);

    auto k = lockKit();
    k->searchRoots = s.searchRoots;
    k->hiddenPlaces = s.hiddenPlaces;
    k->previewInContext = s.previewInContext;
    k->previewLoop = s.previewLoop;
}

void TrovalinProcessor::saveSettings()
{
    trova::ProcessorSettings s;
    {
        auto k = lockKit();
        s.searchRoots = k->searchRoots;
        s.hiddenPlaces = k->hiddenPlaces;
        s.previewInContext = k->previewInContext;
        s.previewLoop = k->previewLoop;
    }

    // Opened afresh right before writing, so keys other writers stored meanwhile are kept.
    const auto file = trova::openSettings();
    s.write (*file);
    file->saveIfNeeded();
}

void TrovalinProcessor::showAllPlaces()
{
    {
        auto k = lockKit();
        k->hiddenPlaces.clear();
    }
    // saveSettings takes the kit lock itself and reads the list back from the state, hence the
    // clear in a scope of its own before it.
    saveSettings();
    broadcaster.sendChangeMessage();
}

juce::Array<juce::File> TrovalinProcessor::getSearchRoots() const
{
    auto k = lockKit();
    // The copy is made before the lock is released, so the caller can walk it without holding the
    // lock.
    return k->searchRoots;
}

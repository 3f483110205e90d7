#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace trova
{

// The processor's four keys of the program's settings file. The processor reads them once, when
// it is constructed, and afterwards only writes them.
struct ProcessorSettings
{
    juce::Array<juce::File> searchRoots; // folders walked for missing samples
    juce::StringArray hiddenPlaces;      // browser places the user hid
    bool previewInContext = true;
    bool previewLoop = false;

    // Absent keys give the defaults; "searchRoots" keeps only absolute paths, each folder once;
    // blank "hiddenPlaces" lines are dropped.
    static ProcessorSettings read (const juce::PropertiesFile& file);

    // Sets the four keys; every other key of the file stays as it is.
    void write (juce::PropertiesFile& file) const;
};

} // namespace trova

#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace trova
{

/** The options every reader and writer of the program's own settings file uses. */
juce::PropertiesFile::Options settingsOptions();

/** Where the settings file lives: $XDG_CONFIG_HOME (default ~/.config)/Ostrelwerk/Trovalin/Trovalin.settings.
    Linux keeps settings there; the framework's own Linux default would be a visible folder in the home. */
juce::File settingsFile();

/** Opens a fresh view of the settings file (loaded from disk now). Write, call saveIfNeeded, and drop it:
    no part of the program keeps it open. */
std::unique_ptr<juce::PropertiesFile> openSettings();

} // namespace trova

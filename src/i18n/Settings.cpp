/*
 * Locates and opens the per-user settings file as XML, building the path from the same options
 * that PropertiesFile receives, so folder, name and suffix are set in one place.
 */
#include "i18n/Settings.h"

#include <cstdlib>

namespace trova
{

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Trovalin";
    o.filenameSuffix = "settings";
    o.folderName = juce::String ("Ostrelwerk") + "/" + "Trovalin";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File settingsFile()
{
    juce::File base;
    // An unset, empty or relative value fails this test and falls back to ~/.config, so the path
    // never depends on the working directory.
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        base = juce::File (juce::CharPointer_UTF8 (xdg));
    else
        base = juce::File ("~/.config");

    const auto o = settingsOptions();
    return base.getChildFile (o.folderName).getChildFile (o.applicationName + "." + o.filenameSuffix);
}

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return std::make_unique<juce::PropertiesFile> (settingsFile(), settingsOptions());
}

} // namespace trova

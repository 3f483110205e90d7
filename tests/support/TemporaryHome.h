#pragma once

#include <juce_core/juce_core.h>

namespace trova::test
{

/** For the main of a test, screenshot or benchmark program: HOME, XDG_CONFIG_HOME and
    XDG_DOCUMENTS_DIR point at a fresh folder of this user's own (mkdtemp under /tmp, named
    "<prefix>-XXXXXX") and XDG_DATA_HOME is unset, so that the run writes no settings, kits or
    presets among the user's own files. The folder goes, with everything in it, when the object
    dies. Made before the framework is initialised and left after it has shut down. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* prefix);
    ~TemporaryHome();
    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    /** False when the folder could not be made (the environment is then left as it was). */
    bool isReady() const noexcept { return folder != juce::File(); }
    const juce::File& dir() const noexcept { return folder; }

private:
    juce::File folder;
};

} // namespace trova::test

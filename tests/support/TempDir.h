#pragma once

#include <juce_core/juce_core.h>

namespace trova::test
{

/** A fresh folder for one test, removed with everything in it when the object dies. */
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir (const TempDir&) = delete;
    TempDir& operator= (const TempDir&) = delete;

    const juce::File& dir() const { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;
};

/** The source tree, for tests that scan it. */
juce::File sourceDir();

} // namespace trova::test

/*
 * Creates a randomly named folder under the system's temporary directory and deletes it on
 * destruction, so tests running side by side don't share files.
 */
#include "support/TempDir.h"

namespace trova::test
{

TempDir::TempDir()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getNonexistentChildFile ("trovalin-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
    folder.createDirectory();
}

TempDir::~TempDir()
{
    folder.deleteRecursively();
}

juce::File sourceDir()
{
    return juce::File (TROVALIN_SOURCE_DIR);
}

} // namespace trova::test

/*
 * Redirects the process's home variables to a new private folder and deletes that folder at the
 * end; the variables themselves are not restored.
 */
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace trova::test
{

TemporaryHome::TemporaryHome (const char* prefix)
{
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and the pointer it returns
    // points into pattern.
    const char* made = mkdtemp (pattern.data());
    if (made == nullptr)
        return;
    const std::string home (made);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    unsetenv ("XDG_DATA_HOME");
    folder = juce::File (juce::String::fromUTF8 (home.c_str()));
}

TemporaryHome::~TemporaryHome()
{
    if (isReady())
        folder.deleteRecursively();
}

} // namespace trova::test

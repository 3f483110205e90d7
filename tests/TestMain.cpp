// One main for every test binary: JUCE initialised, and HOME, the settings folder and the documents
// folder pointed at a fresh temporary folder so that no test touches the user's own files.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/trovalin-test-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    const std::string h (home);
    setenv ("HOME", h.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (h + "/Documents").c_str(), 1);
    unsetenv ("XDG_DATA_HOME");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    juce::File (juce::String (h)).deleteRecursively();
    return result;
}

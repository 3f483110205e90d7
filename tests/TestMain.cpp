// One main for every test binary: JUCE initialised, and HOME, the settings folder and the documents
// folder pointed at a fresh temporary folder so that no test touches the user's own files.
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

int main (int argc, char** argv)
{
    // A write to a socket whose other end has gone (the display's, or the message queue's while
    // the framework shuts down) returns an error instead of ending the test with SIGPIPE.
    std::signal (SIGPIPE, SIG_IGN);
    const trova::test::TemporaryHome home ("trovalin-test");
    if (! home.isReady())
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

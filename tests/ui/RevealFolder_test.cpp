// Showing a folder in the file manager: the path reaches xdg-open as its one argument, whatever
// the folder's name holds, no shell ever runs it, and no child is left to reap.
#include "ui/RevealFolder.h"

#include "RevealFixture.h"
#include "support/EnvVar.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include <sys/wait.h>

using trova::test::TempDir;

namespace
{
using trova::test::fakeXdgOpen;
using trova::test::recorded;
using Environment = trova::test::RevealEnvironment;

bool anyFileNamed (const juce::File& folder, const juce::String& name)
{
    return ! folder.findChildFiles (juce::File::findFilesAndDirectories, true, name).isEmpty();
}
} // namespace

TEST (RevealFolder, ThePathIsTheOneArgumentAndNoShellReadsIt)
{
    TempDir t;
    fakeXdgOpen (t.file ("bin"));
    const auto record = t.file ("record");
    Environment env (t.file ("bin"), record);

    const char* const names[] = {
        "a$(touch pwned)b", "a`touch pwned2`b", "a\"b", "it's", "with  two spaces", "-dash", "Grüße 鼓",
    };
    for (const char* n : names)
    {
        const auto name = juce::String::fromUTF8 (n);
        SCOPED_TRACE (name);
        const auto folder = t.file ("places").getChildFile (name);
        ASSERT_TRUE (folder.createDirectory());
        record.deleteFile();

        ASSERT_TRUE (trova::revealFolder (folder));
        EXPECT_EQ (recorded (record), (juce::StringArray { "1", folder.getFullPathName() }));

        // The intermediate process is reaped, and the program it started is not our child.
        int status = 0;
        errno = 0;
        EXPECT_EQ (waitpid (-1, &status, WNOHANG), -1);
        EXPECT_EQ (errno, ECHILD);
    }

    for (const char* made : { "pwned", "pwned2" })
    {
        EXPECT_FALSE (anyFileNamed (t.dir(), made)) << made;
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (made).exists()) << made;
    }
}

TEST (RevealFolder, OnlyExistingFoldersAndOnlyWithTheProgram)
{
    TempDir t;
    fakeXdgOpen (t.file ("bin"));
    const auto record = t.file ("record");
    t.file ("folder").createDirectory();
    t.file ("file.wav").replaceWithText ("x");

    {
        Environment env (t.file ("bin"), record);
        EXPECT_FALSE (trova::revealFolder (t.file ("file.wav")));
        EXPECT_FALSE (trova::revealFolder (t.file ("no such")));
        EXPECT_FALSE (trova::revealFolder (juce::File()));
        EXPECT_EQ (trova::findOnPath ("xdg-open"), t.file ("bin/xdg-open"));
        EXPECT_EQ (trova::findOnPath ("../bin/xdg-open"), juce::File()) << "a name, not a path";
    }
    juce::Thread::sleep (50);
    EXPECT_FALSE (record.exists()) << "nothing was started";

    // Without xdg-open on the PATH (only folders that lack it, a relative entry among them).
    t.file ("empty").createDirectory();
    const trova::test::EnvVar path ("PATH", t.file ("empty").getFullPathName() + ":bin");
    EXPECT_FALSE (trova::revealFolder (t.file ("folder")));
}

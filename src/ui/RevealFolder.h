#pragma once

#include <juce_core/juce_core.h>

namespace trova
{

/** Shows `folder` in the desktop's file manager. `xdg-open` is started with the folder's path as
    its one argument and no shell in between, so quotes, "$( )" or backquotes in a folder's name
    stay part of the name. Only an existing folder named by an absolute path is opened. The
    program runs detached: an intermediate process starts it and exits at once and is reaped
    here, so the caller never waits for the file manager and no zombie is left behind.
    False when the folder is none, `xdg-open` is not on the PATH or no process could start.
    Any thread. */
bool revealFolder (const juce::File& folder);

/** The first executable file named `program` in a folder of the PATH (absolute entries only);
    the default File when there is none. */
juce::File findOnPath (const juce::String& program);

} // namespace trova

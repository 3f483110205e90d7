#pragma once

#include <juce_core/juce_core.h>

namespace trova
{
// The file an absolute path names, as the system reads it. JUCE's File constructor
// drops a ".." together with the root before it, so "/../x" becomes the relative "x"
// (which it joins to the working directory) and "/../~x" a user's home; it also
// resolves ".." after a leading "~" before expanding it. So a leading "~" or "~user"
// is expanded first, then "." and ".." are resolved here ("/.." is "/"), and JUCE
// gets a path it keeps as it is. Default File for text that names no absolute path
// (an unknown user).
juce::File absoluteFile (const juce::String& text);
} // namespace trova

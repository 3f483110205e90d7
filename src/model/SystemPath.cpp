/*
 * Turns path text into an absolute File in two passes: a leading "~" is expanded first, then the
 * segments are folded on a stack.
 */
#include "model/SystemPath.h"

namespace trova
{
juce::File absoluteFile (const juce::String& text)
{
    auto path = text;

    if (path.startsWithChar ('~'))
    {
        const int slash = path.indexOfChar ('/');
        const auto home = juce::File (slash < 0 ? path : path.substring (0, slash)).getFullPathName();
        path = home + (slash < 0 ? juce::String() : path.substring (slash));
    }

    if (! path.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (path, "/", "");

    // Works as a stack: "/a/./b//../c" pushes a and b, pops b at "..", then pushes c, giving
    // "/a/c".
    juce::StringArray kept;
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            kept.remove (kept.size() - 1); // nothing to remove at the root: "/.." is "/"
        else
            kept.add (part);
    }

    return juce::File ("/" + kept.joinIntoString ("/"));
}
} // namespace trova

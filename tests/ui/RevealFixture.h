#pragma once

// A stand-in for xdg-open first on the PATH, recording the arguments it was started with: what a
// reveal in the file manager hands over, without a file manager.
#include "support/EnvVar.h"

#include <juce_core/juce_core.h>

namespace trova::test
{
// Puts a folder first on PATH for the scope, and an environment variable beside it.
struct RevealEnvironment
{
    RevealEnvironment (const juce::File& bin, const juce::File& record)
        : path ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {})),
          recordTo ("TROVALIN_REVEAL_RECORD", record.getFullPathName())
    {
    }

    EnvVar path, recordTo;
};

// A stand-in xdg-open that writes how many arguments it got and each of them, NUL-terminated.
inline juce::File fakeXdgOpen (const juce::File& bin)
{
    bin.createDirectory();
    const auto script = bin.getChildFile ("xdg-open");
    script.replaceWithText ("#!/bin/sh\n"
                            "out=\"$TROVALIN_REVEAL_RECORD\"\n"
                            "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\n",
                            false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

// What the stand-in recorded, once it has (the program runs detached).
inline juce::StringArray recorded (const juce::File& record)
{
    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    juce::MemoryBlock data;
    if (! record.loadFileAsData (data))
        return {};

    juce::StringArray parts;
    const auto* bytes = static_cast<const char*> (data.getData());
    size_t start = 0;
    for (size_t i = 0; i < data.getSize(); ++i)
    {
        if (bytes[i] == '\n' && parts.isEmpty())
        {
            parts.add (juce::String::fromUTF8 (bytes, (int) i)); // the count
            start = i + 1;
        }
        else if (bytes[i] == '\0')
        {
            parts.add (juce::String::fromUTF8 (bytes + start, (int) (i - start)));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace trova::test

/*
 * Saves a variable's value on construction and puts it back on destruction, remembering an unset
 * variable as nullopt so that it is unset again.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace trova::test
{
/** Changes an environment variable for the scope (unset for nullopt). */
class EnvVar
{
public:
    // Only the pointer is kept, so name must outlive the object; a string literal does.
    EnvVar (const char* name, const std::optional<juce::String>& value) : key (name)
    {
        if (const char* old = std::getenv (name))
            before = juce::String::fromUTF8 (old);
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }
    ~EnvVar()
    {
        if (before)
            ::setenv (key, before->toRawUTF8(), 1);
        else
            ::unsetenv (key);
    }
    EnvVar (const EnvVar&) = delete;
    EnvVar& operator= (const EnvVar&) = delete;

private:
    const char* key;
    std::optional<juce::String> before;
};

} // namespace trova::test

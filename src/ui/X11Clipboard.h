#pragma once

// The system clipboard's text, read whole. On Linux the framework reads at most 400,000 bytes of
// another program's selection (one property read, no incremental transfer), so cells copied in
// another instance of the program would arrive cut off; the clipboard is read here by a small X11
// reader of our own instead.
#include <juce_core/juce_core.h>

namespace trova
{

/** The text on the system clipboard, whole: on Linux the CLIPBOARD selection, and the PRIMARY one
    when that holds nothing (as the framework reads them). Text this program put there itself comes
    straight from the framework. Message thread; may wait a little for another program's answer. */
juce::String clipboardText();

namespace x11
{
enum class ReadStatus
{
    text,      // the owner's text (possibly empty)
    noOwner,   // nobody holds the selection
    ownOwner,  // this program's message window holds it: ask the framework
    refused,   // the owner gave no text in a form we read
    timedOut,  // the owner did not answer in time
    noDisplay, // no X display to ask
    tooLarge   // more than maxTextBytes
};

struct SelectionText
{
    ReadStatus status = ReadStatus::noDisplay;
    juce::String text;
};

/** Texts above this size are not read (no copy of cells comes near it). */
constexpr size_t maxTextBytes = 64u * 1024u * 1024u;

/** Asks the owner of the X selection `selection` ("CLIPBOARD", "PRIMARY") for its text, over a
    display connection of its own, and reads all of it: the whole property however long, or an
    incremental (INCR) transfer piece by piece. Asks for UTF8_STRING first, then STRING (Latin-1).
    Each step waits at most `stepTimeoutMs` for the owner. When the owner is `ownWindow` (0: the
    framework's message window, this program's own) it does not ask (that window answers on the
    thread that would be waiting) and reports `ownOwner`. */
SelectionText readSelection (const char* selection, int stepTimeoutMs = 500, unsigned long ownWindow = 0);
} // namespace x11

} // namespace trova

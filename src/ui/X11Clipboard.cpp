#include "ui/X11Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

// After the framework's headers: Xlib's macros (None, Bool, KeyPress, ...) would clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <string>

namespace juce
{
// The framework's message window, which owns the selection after a copy in this program (its X11
// layer keeps the handle at namespace scope).
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace trova::x11
{
namespace
{
constexpr long chunkLongs = 64 * 1024; // 32-bit units per property read: 256 KB

/** A display connection and a small unmapped window of our own, which receives the answer. */
struct Connection
{
    Connection()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput (display, window, PropertyChangeMask);
    }

    ~Connection()
    {
        if (display == nullptr)
            return;
        if (window != 0)
            XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* display = nullptr;
    ::Window window = 0;
};

/** Waits until an event of `type` for `window` arrives that `accept` takes, at most until
    `deadline` (milliseconds counter). Events it does not take are dropped. */
template <class Accept>
bool waitForEvent (Display* d, ::Window window, int type, XEvent& event, juce::uint32 deadline, Accept accept)
{
    for (;;)
    {
        while (XCheckTypedWindowEvent (d, window, type, &event))
            if (accept (event))
                return true;

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        pollfd fd { ConnectionNumber (d), POLLIN, 0 };
        ::poll (&fd, 1, (int) juce::jmin<juce::uint32> (deadline - now, 50));
    }
}

void dropPending (Display* d, ::Window window, int type)
{
    XEvent event;
    while (XCheckTypedWindowEvent (d, window, type, &event))
    {
    }
}

enum class PropertyRead
{
    ok,
    failed,
    tooLarge
};

/** Reads the whole property in pieces and deletes it (which, for an incremental transfer, asks
    the owner for the next piece). 8-bit data is appended to `out`. */
PropertyRead readProperty (Display* d, ::Window window, Atom property, Atom& type, juce::MemoryBlock& out)
{
    long offset = 0;
    for (;;)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (d, window, property, offset, chunkLongs, True, AnyPropertyType, &actualType, &format,
                                &items, &after, &data)
            != Success)
            return PropertyRead::failed;

        type = actualType;
        const bool fits = out.getSize() + items <= maxTextBytes;
        if (format == 8 && items > 0 && fits)
            out.append (data, items);
        if (data != nullptr)
            XFree (data);
        if (! fits)
        {
            XDeleteProperty (d, window, property);
            return PropertyRead::tooLarge;
        }
        if (after == 0)
            return PropertyRead::ok;
        // Only 8-bit data is longer than one read; its pieces are whole 32-bit units.
        offset += (long) (items / 4);
    }
}

juce::String decode (const juce::MemoryBlock& bytes, bool latin1)
{
    auto size = bytes.getSize();
    const auto* p = static_cast<const unsigned char*> (bytes.getData());
    while (size > 0 && p[size - 1] == 0)
        --size;

    if (! latin1)
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (p), (int) size);

    std::string utf8;
    utf8.reserve (size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        if (p[i] < 0x80)
        {
            utf8 += (char) p[i];
        }
        else
        {
            utf8 += (char) (0xc0 | (p[i] >> 6));
            utf8 += (char) (0x80 | (p[i] & 0x3f));
        }
    }
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}
} // namespace

SelectionText readSelection (const char* selectionName, int stepTimeoutMs, unsigned long ownWindow)
{
    Connection c;
    if (c.display == nullptr || c.window == 0)
        return { ReadStatus::noDisplay, {} };

    // A round trip on the framework's own connection (it asks the server where the pointer is):
    // a copy it has only queued there, its claim on the selection, reaches the server before we
    // ask who owns it.
    juce::Desktop::getMousePosition();

    Display* d = c.display;
    const ::Window w = c.window;
    const Atom selection = XInternAtom (d, selectionName, False);
    const ::Window owner = XGetSelectionOwner (d, selection);
    if (owner == None)
        return { ReadStatus::noOwner, {} };
    if (owner == (ownWindow != 0 ? (::Window) ownWindow : juce::juce_messageWindowHandle))
        return { ReadStatus::ownOwner, {} };

    const Atom property = XInternAtom (d, "TROVALIN_SELECTION", False);
    const Atom incr = XInternAtom (d, "INCR", False);
    const Atom utf8 = XInternAtom (d, "UTF8_STRING", False);
    const auto step = (juce::uint32) juce::jmax (1, stepTimeoutMs);

    for (const Atom target : { utf8, (Atom) XA_STRING })
    {
        XDeleteProperty (d, w, property);
        dropPending (d, w, PropertyNotify);
        XConvertSelection (d, selection, target, property, w, CurrentTime);
        XFlush (d);

        XEvent event;
        if (! waitForEvent (d, w, SelectionNotify, event, juce::Time::getMillisecondCounter() + step,
                            [selection] (const XEvent& e) { return e.xselection.selection == selection; }))
            return { ReadStatus::timedOut, {} };
        if (event.xselection.property == None)
            continue; // not in this form

        // The owner's own writing of the property has been announced before its answer: drop that
        // notice, so that only the pieces of an incremental transfer are waited for below.
        dropPending (d, w, PropertyNotify);

        Atom type = None;
        juce::MemoryBlock bytes;
        auto read = readProperty (d, w, property, type, bytes);
        if (read == PropertyRead::failed)
            continue;

        if (read == PropertyRead::ok && type == incr)
        {
            // The read deleted the property, which asks for the first piece; a piece of no
            // bytes ends the transfer.
            bytes.reset();
            Atom pieceType = None;
            for (;;)
            {
                if (! waitForEvent (d, w, PropertyNotify, event, juce::Time::getMillisecondCounter() + step,
                                    [property] (const XEvent& e)
                                    { return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue; }))
                    return { ReadStatus::timedOut, {} };

                const auto before = bytes.getSize();
                read = readProperty (d, w, property, pieceType, bytes);
                if (read != PropertyRead::ok || bytes.getSize() == before)
                    break;
                type = pieceType;
            }
            if (read == PropertyRead::ok && type == incr)
                type = target; // a transfer of no pieces: nothing was copied
        }

        if (read == PropertyRead::tooLarge)
            return { ReadStatus::tooLarge, {} };
        if (read == PropertyRead::failed)
            return { ReadStatus::refused, {} };
        if (type != utf8 && type != XA_STRING)
            continue;
        return { ReadStatus::text, decode (bytes, type == XA_STRING) };
    }
    return { ReadStatus::refused, {} };
}
} // namespace trova::x11

namespace trova
{
juce::String clipboardText()
{
    for (const char* selection : { "CLIPBOARD", "PRIMARY" })
    {
        const auto r = x11::readSelection (selection);
        if (r.status == x11::ReadStatus::ownOwner || r.status == x11::ReadStatus::noDisplay)
            return juce::SystemClipboard::getTextFromClipboard();
        if (r.status == x11::ReadStatus::text && r.text.isNotEmpty())
            return r.text;
    }
    return {};
}
} // namespace trova

#else

namespace trova
{
juce::String clipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

namespace x11
{
SelectionText readSelection (const char*, int, unsigned long)
{
    return { ReadStatus::noDisplay, {} };
}
} // namespace x11
} // namespace trova

#endif

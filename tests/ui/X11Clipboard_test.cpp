// The X11 clipboard reader against a selection owner of the test's own, on a thread and display
// connection of its own: a text far beyond what the framework reads, handed over in one property
// or incrementally (INCR), Latin-1 text only as STRING, a refusal, an owner that never answers, and
// no owner at all; and a selection this program owns itself, which it leaves to the framework.
// Needs an X display (the tests run under Xvfb).
#include "ui/X11Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <unistd.h>
#include <thread>

namespace
{
using trova::x11::ReadStatus;

enum class Serve
{
    whole,      // UTF8_STRING in one property (written in appended pieces)
    incr,       // UTF8_STRING in INCR pieces of 64 KB
    latin1Only, // refuses UTF8_STRING, gives STRING
    refuse,     // refuses every target
    silent      // never answers
};

/** Owns a selection and answers requests for it as the mode says, until destroyed. */
class FakeOwner
{
public:
    FakeOwner (const char* selectionName, std::string bytes, Serve mode)
        : data (std::move (bytes)), serve (mode)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        selection = XInternAtom (display, selectionName, False);
        utf8 = XInternAtom (display, "UTF8_STRING", False);
        incr = XInternAtom (display, "INCR", False);
        XSetSelectionOwner (display, selection, window, CurrentTime);
        XSync (display, False);
        thread = std::thread ([this] { run(); });
    }

    ~FakeOwner()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool ok() const { return display != nullptr; }
    unsigned long windowId() const { return (unsigned long) window; }
    int requests() const { return answered.load(); }

private:
    void run()
    {
        while (! stop)
        {
            while (XPending (display) > 0)
            {
                XEvent e;
                XNextEvent (display, &e);
                if (e.type == SelectionRequest)
                    answer (e.xselectionrequest);
                else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete && sending
                         && e.xproperty.window == incrWindow && e.xproperty.atom == incrProperty)
                    nextPiece();
            }
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            ::poll (&fd, 1, 20);
        }
    }

    void answer (const XSelectionRequestEvent& r)
    {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = r.display;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        ++answered;

        if (serve == Serve::silent)
            return;

        const bool wantsUtf8 = r.target == utf8, wantsLatin1 = r.target == XA_STRING;
        if (serve == Serve::whole && wantsUtf8)
        {
            constexpr size_t piece = 100000;
            for (size_t at = 0; at < data.size() || at == 0; at += piece)
            {
                const auto n = std::min (piece, data.size() - at);
                XChangeProperty (display, r.requestor, r.property, utf8, 8, at == 0 ? PropModeReplace : PropModeAppend,
                                 reinterpret_cast<const unsigned char*> (data.data() + at), (int) n);
                if (data.empty())
                    break;
            }
            reply.property = r.property;
        }
        else if (serve == Serve::incr && wantsUtf8)
        {
            long size = (long) data.size();
            XSelectInput (display, r.requestor, PropertyChangeMask);
            XChangeProperty (display, r.requestor, r.property, incr, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&size), 1);
            incrWindow = r.requestor;
            incrProperty = r.property;
            sent = 0;
            sending = true;
            reply.property = r.property;
        }
        else if (serve == Serve::latin1Only && wantsLatin1)
        {
            XChangeProperty (display, r.requestor, r.property, XA_STRING, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (data.data()), (int) data.size());
            reply.property = r.property;
        }

        XSendEvent (display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*> (&reply));
        XFlush (display);
    }

    void nextPiece()
    {
        constexpr size_t piece = 64 * 1024;
        const auto n = std::min (piece, data.size() - sent);
        XChangeProperty (display, incrWindow, incrProperty, utf8, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (data.data() + sent), (int) n);
        sent += n;
        if (n == 0)
        {
            sending = false;
            XSelectInput (display, incrWindow, NoEventMask);
        }
        XFlush (display);
    }

    std::string data;
    Serve serve;
    Display* display = nullptr;
    ::Window window = 0;
    Atom selection = None, utf8 = None, incr = None;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<int> answered { 0 };
    ::Window incrWindow = 0;
    Atom incrProperty = None;
    size_t sent = 0;
    bool sending = false;
};

// About 1.6 MB of UTF-8 with characters of three scripts, each line numbered.
std::string bigText()
{
    std::string s;
    for (int i = 0; s.size() < 1600000; ++i)
        s += "Zelle " + std::to_string (i) + " \xc3\xbc \xe4\xb8\xad \xd0\xb6\r\n";
    return s;
}

// A selection of this process alone: the tests of other processes share the display.
const char* privateSelection()
{
    static const std::string name = "TROVALIN_TEST_" + std::to_string ((long) getpid());
    return name.c_str();
}

struct Reader : ::testing::Test
{
    void SetUp() override
    {
        // The framework's own X connection first, as in the program.
        juce::Desktop::getInstance().getDisplays();
    }
};

TEST_F (Reader, ReadsAWholeLargePropertyAndAnIncrementalTransfer)
{
    const auto text = bigText();
    ASSERT_GT (text.size(), 1000000u); // beyond what the framework reads or serves
    for (const auto mode : { Serve::whole, Serve::incr })
    {
        FakeOwner owner (privateSelection(), text, mode);
        ASSERT_TRUE (owner.ok());
        const auto r = trova::x11::readSelection (privateSelection());
        ASSERT_EQ (r.status, ReadStatus::text) << (int) mode;
        EXPECT_EQ ((size_t) r.text.getNumBytesAsUTF8(), text.size()) << (int) mode;
        EXPECT_TRUE (r.text == juce::String::fromUTF8 (text.data(), (int) text.size())) << (int) mode;
    }
}

TEST_F (Reader, EmptyTextsLatin1RefusalsSilenceAndNoOwner)
{
    {
        FakeOwner owner (privateSelection(), {}, Serve::incr);
        const auto r = trova::x11::readSelection (privateSelection());
        EXPECT_EQ (r.status, ReadStatus::text);
        EXPECT_EQ (r.text, "");
    }
    {
        FakeOwner owner (privateSelection(), "Gr\xfc\xdf" "e", Serve::latin1Only);
        const auto r = trova::x11::readSelection (privateSelection());
        EXPECT_EQ (r.status, ReadStatus::text);
        EXPECT_EQ (r.text, juce::String::fromUTF8 ("Grüße"));
        EXPECT_EQ (owner.requests(), 2); // UTF8_STRING first
    }
    {
        FakeOwner owner (privateSelection(), "x", Serve::refuse);
        EXPECT_EQ (trova::x11::readSelection (privateSelection()).status, ReadStatus::refused);
    }
    {
        FakeOwner owner (privateSelection(), "x", Serve::silent);
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_EQ (trova::x11::readSelection (privateSelection(), 200).status, ReadStatus::timedOut);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    }
    EXPECT_EQ (trova::x11::readSelection ((std::string (privateSelection()) + "_NOBODY").c_str()).status, ReadStatus::noOwner);
}

TEST_F (Reader, ASelectionThisProgramOwnsIsLeftToTheFramework)
{
    FakeOwner owner (privateSelection(), "x", Serve::whole);
    EXPECT_EQ (trova::x11::readSelection (privateSelection(), 500, owner.windowId()).status, ReadStatus::ownOwner);
    EXPECT_EQ (owner.requests(), 0); // not asked: it would answer on the thread that waits
}

} // namespace

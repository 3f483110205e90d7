#pragma once

// An editor on a fresh processor for the editor's tests, in German, with its clocks stopped so
// that only the test's ticks count; and what the tests reach beyond its interface.
#include "../UiFixture.h"
#include "../matrix/MatrixFixture.h"
#include "processor/ProcessorFixture.h"
#include "ui/editor/TrovalinEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace trova::test
{
struct EditorAccess
{
    static void tick (TrovalinEditor& e) { e.timerCallback(); }
    static void ticks (TrovalinEditor& e, int n)
    {
        for (int i = 0; i < n; ++i)
            e.timerCallback();
    }
    /** Stops the editor's and the grid's own timers. */
    static void stopClocks (TrovalinEditor& e)
    {
        e.stopTimer();
        MatrixAccess::stop (e.matrix);
    }
};

/** A job on the processor's sample pool that runs until it is released (or the gate dies). */
struct HeldJob
{
    explicit HeldJob (TrovalinProcessor& p)
    {
        p.runJob ([w = wake] { w->wait (10000); });
    }
    ~HeldJob() { release(); }
    void release() { wake->signal(); }

    std::shared_ptr<juce::WaitableEvent> wake = std::make_shared<juce::WaitableEvent>();
};

/** Waits until the processor runs no job (at most 5 s). */
inline bool waitUntilIdle (const TrovalinProcessor& p)
{
    for (int i = 0; i < 500 && p.busyJobs() > 0; ++i)
        juce::Thread::sleep (10);
    return p.busyJobs() == 0;
}

/** The first component of type T at or below `root` (depth first) that `which` accepts. */
template <class T>
T* findIn (juce::Component& root, const std::function<bool (T&)>& which = {})
{
    if (auto* t = dynamic_cast<T*> (&root); t != nullptr && (! which || which (*t)))
        return t;
    for (auto* child : root.getChildren())
        if (auto* t = findIn<T> (*child, which))
            return t;
    return nullptr;
}

/** Whether the system has a file dialog of its own (zenity or kdialog); without one, the
    framework's dialog box opens inside the editor. */
inline bool systemHasDialogs()
{
    for (const char* tool : { "zenity", "kdialog" })
    {
        juce::ChildProcess which;
        if (which.start (juce::StringArray { "which", tool }) && which.waitForProcessToFinish (5000)
            && which.getExitCode() == 0)
            return true;
    }
    return false;
}

/** The framework's file dialog box open in the editor, the newest if there are several. */
inline juce::FileChooserDialogBox* dialogIn (TrovalinEditor& e)
{
    juce::FileChooserDialogBox* found = nullptr;
    for (auto* c : e.getChildren())
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (c))
            found = box;
    return found;
}

struct EditorTest : ::testing::Test
{
    LanguageScope german { trova::german };
    TrovalinProcessor processor;
    std::unique_ptr<TrovalinEditor> editor;

    void SetUp() override { open(); }
    void TearDown() override { editor.reset(); }

    void open()
    {
        editor = std::make_unique<TrovalinEditor> (processor);
        EditorAccess::stopClocks (*editor);
    }

    // Delivers the processor's change messages (the editor refreshes).
    void settle()
    {
        processor.broadcaster.dispatchPendingMessages();
        pumpMessages();
    }

    // Answers the in-window confirmation with a key.
    void answer (int keyCode)
    {
        ASSERT_NE (editor->confirmWindow, nullptr);
        editor->confirmWindow->keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    juce::String status() const { return editor->statusLabel.getText(); }
    juce::Colour statusColour() const { return editor->statusLabel.findColour (juce::Label::textColourId); }
};

} // namespace trova::test

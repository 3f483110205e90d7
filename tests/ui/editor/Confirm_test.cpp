// Confirmations inside the window: Escape, Return and the buttons, modality, a confirmation asked
// by the action, and editors closed while one is open (also with jobs still running).
#include "EditorFixture.h"

namespace
{
using trova::test::EditorTest;
using trova::test::pumpMessages;

// Each test opens a confirmation through ask(), answers it by key or button and then reads runs.
// The action captures the fixture, not the editor, so the count can still be read after the editor
// is destroyed.
struct Confirm : EditorTest
{
    int runs = 0;

    // A non-empty extra runs inside the action, after the count has gone up, which lets a test ask
    // again from within a running action.
    void ask (std::function<void()> extra = {})
    {
        editor->confirmInside ("Neues Kit", "Das aktuelle Kit wird geleert.", "Leeren", [this, extra]
        {
            ++runs;
            if (extra)
                extra();
        });
    }

    // Pumping the messages is part of the answer: the action and the removal of the window arrive
    // with them, not inside keyPressed(). A failed ASSERT leaves only this helper, not the calling
    // test.
    void press (int keyCode)
    {
        ASSERT_NE (editor->confirmWindow, nullptr);
        EXPECT_TRUE (editor->confirmWindow->keyPressed (juce::KeyPress (keyCode)));
        pumpMessages();
    }
};

TEST_F (Confirm, EscapeSkipsTheActionAndReturnRunsIt)
{
    ask();
    ASSERT_NE (editor->confirmWindow, nullptr);
    EXPECT_TRUE (editor->confirmWindow->isCurrentlyModal());
    EXPECT_EQ (editor->confirmWindow->getParentComponent(), editor.get());
    EXPECT_EQ (editor->confirmWindow->confirmButton.getButtonText(), "Leeren");
    EXPECT_EQ (editor->confirmWindow->cancelButton.getButtonText(), "Abbrechen");
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (runs, 0);
    EXPECT_EQ (editor->confirmWindow, nullptr);

    ask();
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (editor->confirmWindow, nullptr);

    ask();
    editor->confirmWindow->confirmButton.triggerClick();
    // triggerClick() only posts the click, so nothing has been answered until the messages are
    // pumped.
    pumpMessages();
    EXPECT_EQ (runs, 2);
    ask();
    editor->confirmWindow->cancelButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (editor->confirmWindow, nullptr);
}

TEST_F (Confirm, TheRestOfTheWindowWaitsForTheAnswer)
{
    ask();
    EXPECT_TRUE (editor->matrix.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_FALSE (editor->confirmWindow->isCurrentlyBlockedByAnotherModalComponent());
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (editor->matrix.isCurrentlyBlockedByAnotherModalComponent());
}

TEST_F (Confirm, ItSitsInTheMiddleAtTheScaleOfTheWindow)
{
    // The window is a child of the editor itself, not of the scaled root, so it needs a transform
    // of its own; mat00 is its horizontal scale.
    editor->applyScale (1.5);
    ask();
    const auto& w = *editor->confirmWindow;
    EXPECT_NEAR (w.getTransform().mat00, 1.5f, 1e-6f);
    const auto shown = w.getBoundsInParent().toFloat(); // the transform taken into account
    EXPECT_NEAR (shown.getCentreX(), editor->getWidth() / 2.0f, 1.0f);
    EXPECT_NEAR (shown.getCentreY(), editor->getHeight() / 2.0f, 1.0f);
    press (juce::KeyPress::escapeKey);
}

TEST_F (Confirm, AConfirmationAskedByTheActionStays)
{
    ask ([this] { ask(); });
    press (juce::KeyPress::returnKey);
    // One run so far: the outer action has counted itself, while the confirmation it asked for is
    // still unanswered.
    EXPECT_EQ (runs, 1);
    // The first one's late deletion spares the second, asked by its action.
    ASSERT_NE (editor->confirmWindow, nullptr);
    EXPECT_TRUE (editor->confirmWindow->isCurrentlyModal());
    EXPECT_TRUE (editor->confirmWindow->isVisible());
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (editor->confirmWindow, nullptr);
}

TEST_F (Confirm, ANewConfirmationClosesTheOpenOneWithoutItsAction)
{
    ask();
    // Asked without pumping in between, so the first window is replaced while still open. Had its
    // action run too, the count below would be 2.
    ask();
    pumpMessages();
    ASSERT_NE (editor->confirmWindow, nullptr);
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (runs, 1);
}

TEST_F (Confirm, ClosingTheEditorMeanwhileNeverRunsTheAction)
{
    ask();
    editor.reset();
    pumpMessages();
    EXPECT_EQ (runs, 0);

    // The answer given just before the window closes, its callback still on its way.
    open();
    ask();
    // The key goes straight to the window because press() would pump the messages and deliver the
    // callback before the editor is gone.
    EXPECT_TRUE (editor->confirmWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    editor.reset();
    pumpMessages();
    EXPECT_EQ (runs, 0);
}

TEST_F (Confirm, TeardownWithJobsRunningAndAConfirmationOpen)
{
    // Keeps a job busy for up to 10 s, so the editor is destroyed while the processor still works.
    // It must be released before waitUntilIdle(), which gives up after 5 s.
    trova::test::HeldJob job (processor);
    processor.setError ("Kaputt");
    ask();
    editor->refresh();
    trova::test::EditorAccess::tick (*editor);
    editor.reset();
    job.release();
    ASSERT_TRUE (trova::test::waitUntilIdle (processor));
    pumpMessages();
    processor.broadcaster.dispatchPendingMessages();
    EXPECT_EQ (runs, 0);
}

} // namespace

// The status line's countdown tick by tick, with jobs running and MIDI learning.
#include "EditorFixture.h"

namespace
{
using trova::test::EditorAccess;
using trova::test::EditorTest;
using trova::test::HeldJob;

// Shown while jobs run. It is built with fromUTF8 because the umlaut and the ellipsis are not
// ASCII.
const juce::String loading = juce::String::fromUTF8 ("Lädt …");

TEST_F (EditorTest, AMessageLastsSixSeconds)
{
    editor->showStatus ("Kopiert");
    EXPECT_EQ (statusColour(), ostrel::cardText);
    // Six seconds are 180 ticks, at 30 a second: after 179 the text still stands, and the 180th
    // clears it.
    EditorAccess::ticks (*editor, 179);
    EXPECT_EQ (status(), "Kopiert");
    EditorAccess::tick (*editor);
    EXPECT_EQ (status(), "");
    EXPECT_EQ (editor->statusTicks, 0);

    editor->showStatus ("Fehler", true);
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    // An ordinary message replaces an error at once and gets the full count of its own.
    editor->showStatus ("Neuer");
    EXPECT_EQ (editor->statusTicks, 180);
}

TEST_F (EditorTest, LoadingCoversTheLineUntilTenTicksAfterTheJobs)
{
    editor->showStatus ("Kopiert");
    {
        // The job is held for as long as this object lives, so the closing brace of the block is
        // what lets it go.
        HeldJob job (processor);
        for (int i = 0; i < 50; ++i)
        {
            EditorAccess::tick (*editor);
            ASSERT_EQ (status(), loading);
            // Each tick with a job running sets the count to 10 again, so it cannot run down
            // however long loading takes.
            EXPECT_EQ (editor->statusTicks, 10);
        }
        EXPECT_EQ (statusColour(), ostrel::cardText);
        editor->showStatus ("dazwischen"); // overwritten at the next tick
        EditorAccess::tick (*editor);
        EXPECT_EQ (status(), loading);
    }
    // Letting the job go does not mean that the processor is idle yet. A tick that still saw it
    // busy would start the ten again and shift the counts below.
    ASSERT_TRUE (trova::test::waitUntilIdle (processor));
    EditorAccess::ticks (*editor, 9);
    EXPECT_EQ (status(), loading);
    EditorAccess::tick (*editor);
    // "Kopiert" had most of its 180 ticks left when it was covered, yet the line ends up empty.
    EXPECT_EQ (status(), "");
}

TEST_F (EditorTest, AnErrorRaisedWhileJobsRunComesBackAfterThem)
{
    {
        HeldJob job (processor);
        // This tick puts the loading text up first, so the error below has to replace it.
        EditorAccess::tick (*editor);
        processor.setError ("Kein lesbares Audioformat: b.wav");
        editor->refresh();
        EXPECT_EQ (status(), "Kein lesbares Audioformat: b.wav");
        EditorAccess::ticks (*editor, 20);
        EXPECT_EQ (status(), loading);
        processor.setError ("Kein lesbares Audioformat: c.wav"); // the last one wins
        // The refresh takes the new notice from the processor while the line is covered; the
        // editor has to keep it until the jobs are over.
        editor->refresh();
        EditorAccess::ticks (*editor, 3);
        EXPECT_EQ (status(), loading);
    }
    ASSERT_TRUE (trova::test::waitUntilIdle (processor));
    // The error returns on the first idle tick, without waiting out the ten ticks of the loading
    // text. It then has a full count again: 179 more ticks leave it, the next one clears it.
    EditorAccess::tick (*editor);
    EXPECT_EQ (status(), "Kein lesbares Audioformat: c.wav");
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EditorAccess::ticks (*editor, 179);
    EXPECT_EQ (status(), "Kein lesbares Audioformat: c.wav");
    EditorAccess::tick (*editor);
    EXPECT_EQ (status(), "");

    // A message of the editor's own covered by "Lädt …" does not come back.
    editor->showStatus ("Kopiert");
    {
        HeldJob job (processor);
        EditorAccess::tick (*editor);
    }
    ASSERT_TRUE (trova::test::waitUntilIdle (processor));
    EditorAccess::ticks (*editor, 10);
    EXPECT_EQ (status(), "");
}

TEST_F (EditorTest, TheLearnPromptStaysWhileLearning)
{
    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::keys;
    }
    editor->refresh();
    EXPECT_EQ (status(), juce::String::fromUTF8 ("MIDI lernen: Taste anschlagen …"));
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EXPECT_TRUE (editor->learnKeyButton.getToggleState());
    EXPECT_EQ (editor->learnKeyButton.getButtonText(), juce::String::fromUTF8 ("Taste …"));
    // More than twice the life of an ordinary message, so the prompt must be held by the learn
    // mode.
    EditorAccess::ticks (*editor, 400);
    EXPECT_EQ (status(), juce::String::fromUTF8 ("MIDI lernen: Taste anschlagen …"));
    // The count is held at 30, which gives the prompt one more second once learning ends.
    EXPECT_EQ (editor->statusTicks, 30);

    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::hostParam;
    }
    // Changing the kind of learning swaps the prompt and releases the key button, which belongs to
    // key learning only.
    editor->refresh();
    EXPECT_EQ (status(), juce::String::fromUTF8 ("MIDI lernen: Regler am Controller bewegen …"));
    EXPECT_FALSE (editor->learnKeyButton.getToggleState());
    EXPECT_EQ (editor->learnKeyButton.getButtonText(), "Lernen");
    EditorAccess::tick (*editor);
    EXPECT_EQ (editor->statusTicks, 30);

    {
        auto k = processor.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::none;
    }
    // No refresh follows the change to none, so the prompt simply counts down from 30: 29 ticks
    // leave it, the 30th clears it.
    EditorAccess::ticks (*editor, 29);
    EXPECT_NE (status(), "");
    EditorAccess::tick (*editor);
    EXPECT_EQ (status(), ""); // a second after learning ended
}

} // namespace

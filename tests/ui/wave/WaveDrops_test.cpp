// Drops onto the waveform editor through its three target interfaces: files and folders from the
// file manager, text from a DAW and items from the sample browser, all into the focused cell.
#include "ui/wave/WaveEditor.h"

#include "support/AudioFixtures.h"
#include "support/TempDir.h"
#include "ui/wave/WaveFixture.h"

#include <gtest/gtest.h>

using trova::test::ProcessorAccess;

namespace
{
struct WaveDrops : trova::test::WaveFixture
{
    juce::File audio (const juce::String& name)
    {
        const auto f = temp.file (name);
        EXPECT_TRUE (trova::test::writeWav (f, trova::test::toneBuffer (1, 2205, 44100.0), 44100.0)) << name;
        return f;
    }

    juce::File preset (const juce::String& name, const juce::String& cellName)
    {
        trova::Kit kit;
        kit.cells[0].name = cellName;
        const auto f = temp.file (name);
        EXPECT_TRUE (kit.toXml()->writeTo (f));
        return f;
    }

    void settle()
    {
        trova::test::drainAll (processor);
        trova::test::drainAll (processor); // the search a preset queues when its load ends
    }

    // The file name of the first layer of each cell from `first` to `last`.
    std::vector<juce::String> namesIn (int first, int last)
    {
        std::vector<juce::String> names;
        const auto k = processor.lockKit();
        for (int c = first; c <= last; ++c)
        {
            const auto& cell = k->kit.cells[(size_t) c];
            names.push_back (cell.layers.empty() ? juce::String() : cell.layers.front().ref.file);
        }
        return names;
    }

    juce::String nameOf (int cell)
    {
        const auto k = processor.lockKit();
        return k->kit.cells[(size_t) cell].name;
    }

    static juce::DragAndDropTarget::SourceDetails item (const juce::var& description)
    {
        return { description, nullptr, {} };
    }

    trova::test::TempDir temp;
};

using Strings = std::vector<juce::String>;
} // namespace

TEST_F (WaveDrops, FilesAndFoldersGoToTheFocusedCellOn)
{
    // A folder of three files with cell 5 focused: cells 5, 6 and 7, in name order.
    audio ("kit/b 10.wav");
    audio ("kit/b 2.wav");
    audio ("kit/a.wav");
    wave->cellIndex = 5;
    const juce::StringArray folder { temp.file ("kit").getFullPathName() };
    EXPECT_TRUE (wave->isInterestedInFileDrag (folder));
    wave->fileDragEnter (folder, 10, 10);
    EXPECT_TRUE (wave->dragOver);
    wave->filesDropped (folder, 300, 100);
    EXPECT_FALSE (wave->dragOver);
    settle();
    EXPECT_EQ (namesIn (4, 8), (Strings { "", "a.wav", "b 2.wav", "b 10.wav", "" }));

    // Five files with cell 126 focused: the first two by name fill 126 and 127.
    juce::StringArray five;
    for (const auto* n : { "e.wav", "c.wav", "d.wav", "a.wav", "b.wav" })
        five.add (audio (juce::String ("five/") + n).getFullPathName());
    wave->cellIndex = 126;
    wave->filesDropped (five, 0, 0);
    settle();
    EXPECT_EQ (namesIn (126, 127), (Strings { "a.wav", "b.wav" }));
}

TEST_F (WaveDrops, PresetsAndWhatIsRefused)
{
    const auto p = preset ("Snare.trovazelle", "From preset");
    wave->cellIndex = 9;
    wave->filesDropped ({ p.getFullPathName() }, 0, 0);
    settle();
    EXPECT_EQ (nameOf (9), "From preset");

    // A preset with an audio file: only the audio file loads.
    const auto a = audio ("one.wav");
    wave->cellIndex = 10;
    wave->filesDropped ({ p.getFullPathName(), a.getFullPathName() }, 0, 0);
    settle();
    EXPECT_EQ (nameOf (10), "");
    EXPECT_EQ (namesIn (10, 10), (Strings { "one.wav" }));

    // Text documents only: refused, no highlight. A missing preset: accepted, then nothing.
    const auto txt = temp.file ("notes.txt");
    ASSERT_TRUE (txt.replaceWithText ("x"));
    EXPECT_FALSE (wave->isInterestedInFileDrag ({ txt.getFullPathName(), temp.file ("gone.wav").getFullPathName() }));
    const auto ghost = temp.file ("Gone.TROVAZELLE").getFullPathName();
    EXPECT_TRUE (wave->isInterestedInFileDrag ({ ghost }));
    const auto kitBefore = processor.getCell (11);
    wave->cellIndex = 11;
    wave->filesDropped ({ ghost }, 0, 0);
    settle();
    EXPECT_EQ (processor.busyJobs(), 0);
    EXPECT_EQ (processor.getCell (11).name, kitBefore.name);
    EXPECT_TRUE (processor.getCell (11).layers.empty());

    // An unreadable preset leaves the cell as it was and says nothing.
    const auto junk = temp.file ("junk.trovazelle");
    ASSERT_TRUE (junk.replaceWithText ("not xml"));
    wave->filesDropped ({ junk.getFullPathName() }, 0, 0);
    settle();
    EXPECT_TRUE (processor.getCell (11).layers.empty());
    EXPECT_TRUE (trova::test::noticeOf (processor).isEmpty());
}

TEST_F (WaveDrops, TextFromADaw)
{
    const auto a = audio ("from daw.wav");
    const auto url = juce::URL (a).toString (false);
    EXPECT_TRUE (wave->isInterestedInTextDrag (url));
    EXPECT_FALSE (wave->isInterestedInTextDrag ("just some words"));
    wave->textDragEnter (url, 0, 0);
    EXPECT_TRUE (wave->dragOver);
    wave->textDragExit (url);
    EXPECT_FALSE (wave->dragOver);
    wave->cellIndex = 20;
    wave->textDropped (url, 0, 0);
    settle();
    EXPECT_EQ (namesIn (20, 20), (Strings { "from daw.wav" }));
}

TEST_F (WaveDrops, BrowserItemsOnly)
{
    EXPECT_TRUE (wave->isInterestedInDragSource (item ("trovalin-browser")));
    for (const auto& other : { juce::var ("Trovalin-Browser"), juce::var ("trovalin-browser "), juce::var ("cell"),
                               juce::var (3), juce::var() })
        EXPECT_FALSE (wave->isInterestedInDragSource (item (other))) << other.toString();

    const auto a = audio ("picked.wav");
    wave->cellIndex = 30;
    wave->itemDragEnter (item ("trovalin-browser"));
    EXPECT_TRUE (wave->dragOver);
    wave->itemDropped (item ("trovalin-browser")); // no browserSelection: nothing
    EXPECT_FALSE (wave->dragOver);
    settle();
    EXPECT_EQ (namesIn (30, 30), (Strings { "" }));

    int asked = 0;
    wave->browserSelection = [&] { ++asked; return juce::StringArray { a.getFullPathName() }; };
    wave->itemDropped (item ("trovalin-browser"));
    settle();
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (namesIn (30, 30), (Strings { "picked.wav" }));
}

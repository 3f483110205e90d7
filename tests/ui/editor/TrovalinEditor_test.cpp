// The editor's frame: what a new editor looks like, what refresh shows, the processor's change
// messages and pending notice, the clock's MIDI cell selection, and the processor's editor.
#include "EditorFixture.h"
#include "ui/Retranslate.h"

namespace
{
using trova::test::EditorAccess;
using trova::test::EditorTest;
using trova::test::ProcessorAccess;

TEST_F (EditorTest, ANewEditorOnADefaultProcessor)
{
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 720);
    // The editor works with a factor while the stored state holds a percentage: 1.0 here is the
    // 100 checked below.
    EXPECT_DOUBLE_EQ (editor->currentScale(), 1.0);
    EXPECT_FALSE (editor->keyboard.isVisible());
    EXPECT_FALSE (editor->browser.isVisible());
    EXPECT_FALSE (editor->sidebarHandle.isVisible());
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (processor.getUiState().scale, 100);
    EXPECT_EQ (editor->focusCell, 0);
    EXPECT_EQ (editor->matrix.getSelection(), (std::vector<int> { 0 }));
    EXPECT_EQ (editor->getLookAndFeel().findColour (juce::Label::textColourId), juce::Colour (0xff8fd0ffu));
    // The kit line contains a name the user may have chosen, so the walk that translates component
    // texts has to pass over it. The editor composes this line itself.
    EXPECT_TRUE ((bool) editor->kitLabel.getProperties()[trova::retranslateIds::noTranslate()]);
}

TEST_F (EditorTest, TheKitLineAndTheCellColumn)
{
    // The addition in brackets goes with a kit that has no file; once kitFile is set below, it is
    // gone and the path appears as the tooltip.
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Neues Kit (nicht gespeichert)");
    EXPECT_EQ (editor->cellTitle.getText(), "Zelle 1");
    EXPECT_EQ (editor->cellInfo.getText(), juce::String::fromUTF8 ("leer – Sample in die Zelle ziehen"));
    EXPECT_EQ (editor->multiHint.getText(), "Mehrere Zellen bearbeiten:");
    EXPECT_EQ (editor->multiHint.findColour (juce::Label::textColourId), ostrel::cardText);
    EXPECT_FALSE (editor->absoluteButton.isEnabled());
    EXPECT_FALSE (editor->relativeButton.isEnabled());
    // Absolute is the mode to begin with and is shown as chosen even while both buttons are
    // disabled.
    EXPECT_TRUE (editor->absoluteButton.getToggleState());

    {
        // Two cells that differ in everything the column shows: cell 3 plays the synth without
        // layers, cell 4 has two layers and its envMode set to 1. Only the first layer gets a file
        // name, and that name has to become the cell's name.
        auto k = processor.lockKit();
        k->kit.name = "Breakbeat";
        k->kitFile = "/kits/Breakbeat.trova";
        auto& synth = k->kit.cells[3];
        synth.source = trova::Source::synth;
        auto& sampled = k->kit.cells[4];
        sampled.layers.resize (2);
        sampled.layers[0].ref.file = "Snare.wav";
        sampled.params[(size_t) trova::P::envMode] = 1.0f;
    }
    // No refresh is asked for: the new selection alone has to update the cell column and the kit
    // line. The focus is index 3, so the title says 4.
    editor->matrix.select ({ 3, 4 }, 3);
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Breakbeat");
    EXPECT_EQ (editor->kitLabel.getTooltip(), "/kits/Breakbeat.trova");
    EXPECT_EQ (editor->cellTitle.getText(), "Zelle 4");
    EXPECT_EQ (editor->cellInfo.getText(), juce::String::fromUTF8 ("Synth\nSynth · Main"));
    EXPECT_EQ (editor->multiHint.getText(), juce::String::fromUTF8 ("2 Zellen gewählt – Regler ändern alle"));
    EXPECT_EQ (editor->multiHint.findColour (juce::Label::textColourId), ostrel::sunYellow);
    EXPECT_TRUE (editor->absoluteButton.isEnabled());
    EXPECT_TRUE (editor->synthButton.getToggleState());

    editor->matrix.select ({ 4 }, 4);
    // The name is the first layer's file without its extension, and "Gate" comes from envMode
    // being 1. The synth cell above, left at its default, has no such part.
    EXPECT_EQ (editor->cellInfo.getText(), juce::String::fromUTF8 ("Snare\n2 Layer · Main · Gate"));
    EXPECT_FALSE (editor->synthButton.getToggleState());
    EXPECT_EQ (editor->focusCell, 4);

    trova::test::LanguageScope english (trova::english);
    {
        auto k = processor.lockKit();
        // The kit keeps the German default name even with English set; it is translated only where
        // it is shown.
        k->kit.name = "Neues Kit";
        k->kitFile.clear();
    }
    editor->refresh();
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: New Kit (not saved)");
    EXPECT_EQ (editor->cellInfo.getText(), juce::String::fromUTF8 ("Snare\n2 layers · Main · Gate"));
}

TEST_F (EditorTest, AChangeMessageRefreshesAndANoticeIsTakenOnce)
{
    {
        auto k = processor.lockKit();
        k->kit.name = "Umbenannt";
    }
    processor.setError ("Kaputt");
    // Delivers the change message at once, so the editor has refreshed when this returns.
    processor.broadcaster.dispatchPendingMessages();
    EXPECT_EQ (editor->kitLabel.getText(), "Kit: Umbenannt (nicht gespeichert)");
    EXPECT_EQ (status(), "Kaputt");
    EXPECT_EQ (statusColour(), ostrel::sunOrange);
    EXPECT_EQ (editor->statusTicks, 180);
    // The refresh has taken the notice out of the processor, which leaves it empty.
    EXPECT_EQ (trova::test::noticeOf (processor), "");

    // Taken: another refresh does not show it again.
    editor->showStatus ("Anderes");
    editor->refresh();
    EXPECT_EQ (status(), "Anderes");
    EXPECT_EQ (statusColour(), ostrel::cardText);
}

TEST_F (EditorTest, NoticesOfMoreThanNinetyCharactersGoToTheOverlay)
{
    // Counted in characters: "ä" and "…" are two and three bytes.
    const auto base = juce::String::fromUTF8 ("ä…");
    juce::String ninety = base;
    // Two characters of five bytes plus 88 times "x" make 90 characters but 93 bytes, so a limit
    // counted in bytes would wrongly send this text to the overlay.
    while (ninety.length() < 90)
        ninety << "x";
    ASSERT_EQ (ninety.length(), 90);
    ASSERT_GT ((int) ninety.getNumBytesAsUTF8(), 90);
    const auto ninetyOne = ninety + "y";

    processor.setError (ninety);
    editor->refresh();
    EXPECT_EQ (status(), ninety);
    EXPECT_FALSE (editor->notice.isVisible());

    // A text to recognise: a notice that goes to the overlay must leave the status line as it was.
    editor->showStatus ("davor");
    processor.setError (ninetyOne);
    editor->refresh();
    EXPECT_EQ (status(), "davor");
    EXPECT_TRUE (editor->notice.isVisible());
    EXPECT_EQ (editor->notice.text.getText(), ninetyOne);

    editor->notice.okButton.triggerClick();
    // The click on OK is only posted, so the overlay closes during this pump.
    trova::test::pumpMessages();
    EXPECT_FALSE (editor->notice.isVisible());
}

TEST_F (EditorTest, ANoticeRaisedWithoutAnEditorShowsInTheNextOne)
{
    editor.reset();
    processor.setError ("Nicht lesbar: Loop.wav");
    // Delivered while there is no editor, so no waiting message can do the work for the next one:
    // opening it has to pick up the notice by itself.
    processor.broadcaster.dispatchPendingMessages(); // nobody listens
    open();
    EXPECT_EQ (status(), "Nicht lesbar: Loop.wav");
    EXPECT_EQ (trova::test::noticeOf (processor), "");
}

TEST_F (EditorTest, TheBannerCountsMissingSamplesOnce)
{
    EXPECT_FALSE (editor->banner.isVisible());
    {
        auto k = processor.lockKit();
        // Name and md5 agree in all three cells, so they count as one sample.
        for (const int c : { 2, 5, 9 }) // one file, missing in three cells
        {
            trova::Layer l;
            l.ref.file = "Kick.wav";
            l.ref.md5 = "0123456789abcdef0123456789abcdef";
            l.missing = true;
            k->kit.cells[(size_t) c].layers.push_back (l);
        }
    }
    editor->refresh();
    EXPECT_TRUE (editor->banner.isVisible());
    // The banner gives only the number here, because the focused cell 0 misses nothing. File names
    // are those of the focused cell, which is why selecting cell 5 adds "Kick.wav".
    EXPECT_EQ (editor->bannerText.getText(), "1 Sample fehlt");

    editor->matrix.select ({ 5 }, 5);
    EXPECT_EQ (editor->bannerText.getText(), "1 Sample fehlt: Kick.wav");

    ProcessorAccess::searching (processor) = true;
    editor->refresh();
    EXPECT_EQ (editor->bannerText.getText(), juce::String::fromUTF8 ("1 Sample fehlt: Kick.wav  ·  suche …"));
    // Set back by hand, so that the texts below come without the search note.
    ProcessorAccess::searching (processor) = false;

    {
        auto k = processor.lockKit();
        trova::Layer other;
        other.ref.file = "Kick.wav"; // same name, other content: another sample
        other.ref.md5 = "ffffffffffffffffffffffffffffffff";
        other.missing = true;
        k->kit.cells[5].layers.push_back (other);
    }
    editor->refresh();
    // Cell 5 now misses two samples of the same name. The md5 keeps them apart, so the count is 2
    // and the name appears twice.
    EXPECT_EQ (editor->bannerText.getText(), "2 Samples fehlen: Kick.wav, Kick.wav");

    {
        auto k = processor.lockKit();
        for (auto& cell : k->kit.cells)
            cell.layers.clear();
    }
    editor->refresh();
    EXPECT_FALSE (editor->banner.isVisible());
}

TEST_F (EditorTest, AnIncomingNoteChoosesTheFocusCell)
{
    editor->matrix.select ({ 3, 5 }, 5);
    // Even a note for the cell already in focus has to be consumed by the tick, or it would stay
    // pending and later pull the focus back.
    ProcessorAccess::midiSelectedCell (processor) = 5; // the focus already: nothing changes
    EditorAccess::tick (*editor);
    EXPECT_EQ (editor->matrix.getSelection(), (std::vector<int> { 3, 5 }));
    // -1 stands for no note waiting.
    EXPECT_EQ (ProcessorAccess::midiSelectedCell (processor).load(), -1);

    ProcessorAccess::midiSelectedCell (processor) = 12;
    EditorAccess::tick (*editor);
    // A note for another cell replaces the whole selection of two with that one cell.
    EXPECT_EQ (editor->matrix.getSelection(), (std::vector<int> { 12 }));
    EXPECT_EQ (editor->matrix.getCurrent(), 12);
    EXPECT_EQ (editor->focusCell, 12);
    EXPECT_EQ (editor->cellTitle.getText(), "Zelle 13");
}

TEST_F (EditorTest, TheMidiSelectButtonFollowsTheStoredFlag)
{
    // The whole state is read, changed in one field and written back, so the other settings stay
    // as they are.
    auto ui = processor.getUiState();
    ui.midiSelect = true;
    processor.setUiState (ui);
    // Storing the flag does not reach the button directly; the editor's next tick has to pick it
    // up.
    EXPECT_FALSE (editor->midiSelectButton.getToggleState());
    EditorAccess::tick (*editor);
    EXPECT_TRUE (editor->midiSelectButton.getToggleState());
    EXPECT_EQ (editor->midiSelectButton.getName(), "MIDI");
}

TEST_F (EditorTest, AFocusChangeEndsThePreviewOnlyWhenTheCellChanges)
{
    // Reads the counter anew under the lock on each call, so the values before and after can be
    // compared.
    const auto requests = [this]
    {
        const auto k = processor.lockKit();
        return k->previewRequest;
    };
    const int before = requests();
    // The selection grows but the focus stays on cell 0, so the preview must go on.
    editor->matrix.select ({ 0, 1 }, 0);
    EXPECT_EQ (requests(), before);
    editor->matrix.select ({ 1 }, 1);
    // The focus moves from 0 to 1, and that has to count as one request, not several.
    EXPECT_EQ (requests(), before + 1);
}

TEST_F (EditorTest, ALanguageChangeTranslatesWhatTheEditorComposes)
{
    trova::setLanguageSetting (trova::french); // notifies the editor synchronously
    // French puts a space before the colon, so the words around the name have to be translated
    // along with the default name.
    EXPECT_EQ (editor->kitLabel.getText(), "Kit : Nouveau kit (non enregistré)");
    EXPECT_EQ (editor->cellTitle.getText(), "Cellule 1");
    EXPECT_EQ (editor->searchButton.getButtonText(), juce::String::fromUTF8 ("Parcourir un dossier …"));
}

TEST (ProcessorEditor, IsTheEditorOfTheProcessor)
{
    trova::test::LanguageScope german (trova::german);
    TrovalinProcessor p;
    // The processor is declared first, so the editor is destroyed before the processor it belongs
    // to.
    std::unique_ptr<juce::AudioProcessorEditor> e (p.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<TrovalinEditor*> (e.get()), nullptr);
    EXPECT_EQ (p.getActiveEditor(), e.get());
    // JUCE expects this call before an active editor is deleted; without it the processor would
    // still point to the editor when the pointer above destroys it.
    p.editorBeingDeleted (e.get());
}

} // namespace

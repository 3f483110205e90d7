// One side of the two-process clipboard test (tests/host/clipboard_xvfb.sh):
//
//     trovalin_clipboard_peer copy    fills all 128 cells (four layers each, edited values), copies
//                                     them through the grid's menu item, prints "copied <bytes>"
//                                     and keeps answering for the clipboard until it is ended
//                                     (at most 60 s)
//     trovalin_clipboard_peer paste   reads the clipboard through the grid's menu, pastes at cell 0
//                                     and prints "pasted <n> of 128 cells, <bytes> bytes read";
//                                     exit status 0 only when all 128 arrived as they were copied
//
// Both sides build the same cells, so the paste side can compare what arrived.
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "processor/TrovalinProcessor.h"
#include "ui/X11Clipboard.h"
#include "ui/matrix/CellMatrix.h"

#include <iostream>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// 128 cells as a user who worked on every one leaves them.
trova::Kit fullKit()
{
    trova::Kit kit;
    for (int i = 0; i < trova::kNumCells; ++i)
    {
        auto& c = kit.cells[(size_t) i];
        c.name = juce::String::fromUTF8 ("Zelle ü中 ") + juce::String (i + 1);
        c.colour = 1 + i % 12;
        c.mute = i % 5 == 0;
        for (int p = 0; p < trova::kNumParams; ++p)
        {
            const auto& s = trova::spec ((trova::P) p);
            c.params[(size_t) p] = s.min + (s.max - s.min) * (float) ((i * 7 + p * 3) % 97) / 97.0f;
        }
        for (int l = 0; l < 4; ++l)
        {
            trova::Layer layer;
            const auto name = "Kit " + juce::String (i) + " Layer " + juce::String (l) + ".wav";
            layer.ref.path = "/home/demo/Samples/Drums/Sehr langer Ordnername für Schlagzeug/" + name;
            layer.ref.file = name;
            layer.ref.size = 100000 + i * 10 + l;
            layer.ref.md5 = juce::String::toHexString (i * 4 + l).paddedLeft ('0', 32);
            layer.velLow = l * 32;
            layer.velHigh = l * 32 + 31;
            layer.rr = l % 2;
            c.layers.push_back (std::move (layer));
        }
        for (int m = 0; m < trova::kNumModSlots; ++m)
        {
            c.mods[(size_t) m].source = 1 + (i + m) % 9;
            c.mods[(size_t) m].target = m;
            c.mods[(size_t) m].amount = 0.25f;
        }
        c.slices = { 0.125f, 0.25f, 0.5f, 0.75f };
        c.sliceBars = 2;
    }
    return kit;
}

// What the paste side compares: the cells as a kit file writes them.
juce::String cellText (const trova::Cell& cell)
{
    trova::Kit one;
    one.cells[0] = cell;
    for (auto& layer : one.cells[0].layers)
    {
        layer.sample.reset();
        layer.missing = false;
        layer.ref.relative.clear();
    }
    return one.toXml()->toString();
}

void pump (int millis)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) millis;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

int copySide()
{
    TrovalinProcessor processor;
    {
        auto k = processor.lockKit();
        k->kit = fullKit();
        k->kit.rows = 8;
        k->kit.columns = 16;
    }
    CellMatrix grid (processor);
    grid.setSize (928, 196);
    grid.refresh();
    std::vector<int> all;
    for (int i = 0; i < trova::kNumCells; ++i)
        all.push_back (i);
    grid.select (all, 0);

    juce::String notice;
    grid.onNotice = [&notice] (const juce::String& t) { notice = t; };
    const auto menu = grid.buildMenu (0);
    const auto* copy = findItem (menu, "128 Zellen kopieren");
    if (copy == nullptr)
    {
        std::cerr << "no copy item\n";
        return 1;
    }
    copy->action();
    pump (200);

    // This program owns the clipboard now: the reader leaves it to the framework's own copy.
    const auto text = trova::clipboardText();
    if (text != juce::SystemClipboard::getTextFromClipboard() || text.isEmpty())
    {
        std::cerr << "the copying side reads another text than it copied\n";
        return 1;
    }
    std::cout << "copied " << text.getNumBytesAsUTF8() << " bytes: " << notice << std::endl;
    pump (60000);
    return 0;
}

int pasteSide()
{
    TrovalinProcessor processor;
    processor.setGrid (8, 16);
    CellMatrix grid (processor);
    grid.setSize (928, 196);
    grid.refresh();

    const auto read = trova::clipboardText();
    const auto framework = juce::SystemClipboard::getTextFromClipboard(); // for the record

    const auto menu = grid.buildMenu (0);
    const auto* paste = findItem (menu, juce::String::fromUTF8 ("Zellen einfügen (ab hier)"));
    if (paste == nullptr || ! paste->isEnabled)
    {
        std::cout << "paste item disabled, " << read.getNumBytesAsUTF8() << " bytes read" << std::endl;
        return 1;
    }
    juce::String notice;
    grid.onNotice = [&notice] (const juce::String& t) { notice = t; };
    paste->action();

    // What a kit file keeps of them (values as the XML writes them), as this side read them.
    const auto expected = trova::Kit::fromXml (*fullKit().toXml());
    int same = 0;
    for (int i = 0; i < trova::kNumCells; ++i)
    {
        if (cellText (processor.getCell (i)) == cellText (expected.cells[(size_t) i]))
            ++same;
        else if (same == i)
            std::cerr << "cell " << i << " differs:\n"
                      << cellText (processor.getCell (i)) << "\nexpected:\n" << cellText (expected.cells[(size_t) i]) << "\n";
    }
    std::cout << "pasted " << same << " of 128 cells, " << read.getNumBytesAsUTF8() << " bytes read (the framework alone reads "
              << framework.getNumBytesAsUTF8() << "): " << notice << std::endl;
    return same == trova::kNumCells && notice == "128 Zellen eingefügt" ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc == 2 ? argv[1] : "");
    if (mode != "copy" && mode != "paste")
    {
        std::cerr << "usage: trovalin_clipboard_peer copy|paste\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    trova::setLanguageSetting (trova::german);
    return mode == "copy" ? copySide() : pasteSide();
}

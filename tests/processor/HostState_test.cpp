// The host state block and the editor's stored layout.
#include "FilesFixture.h"

#include "model/SafeXml.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

using trova::test::ChangeCounter;
using trova::test::drain;
using trova::test::loadedLayer;
using trova::test::ProcessorAccess;
using trova::test::TempDir;
using trova::test::writeTone;

namespace
{
juce::MemoryBlock stateOf (TrovalinProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Takes the text out of a block: 8 bytes of header stand before it and one zero byte after it,
// hence size minus 9. The block must be complete, with at least those 9 bytes.
juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// A block in the framework's layout around any text, with any stated length.
juce::MemoryBlock blockAround (const std::string& text, std::int64_t statedLength = -1, bool zero = true)
{
    // A negative statedLength means the true length of the text; any other value is written as
    // given, even if it does not fit. Leaving out the zero byte gives a block that ends with its
    // text.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Written in little-endian order, this number gives the bytes "VC2!", followed by the length
    // in the same order.
    out.writeInt (0x21324356);
    out.writeInt ((int) (statedLength >= 0 ? statedLength : (std::int64_t) text.size()));
    out.write (text.data(), text.size());
    if (zero)
        out.writeByte (0);
    // The stream grows the block ahead of need and trims it to the written size on flush. Without
    // this the block could carry spare bytes after the text.
    out.flush();
    return block;
}

void restore (TrovalinProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Restores the attributes into a fresh processor, so whatever they leave out shows its default.
// They are pasted into the XML as they are and must be well formed.
TrovalinProcessor::UiState uiFrom (const juce::String& attributes)
{
    TrovalinProcessor p;
    const std::string text = ("<?xml version=\"1.0\"?><TrovalinState version=\"1\"><Ui " + attributes + "/></TrovalinState>").toStdString();
    restore (p, blockAround (text));
    return p.getUiState();
}
} // namespace

TEST (HostState, RoundTripIntoAFreshProcessor)
{
    TempDir tmp;
    juce::MemoryBlock saved;
    juce::String firstXml;
    {
        TrovalinProcessor p;
        {
            // Fills the kit with what a state has to carry: decoded layers in a cell and in the
            // impulse response, a name beyond ASCII, a key range and a mapping.
            auto k = p.lockKit();
            k->kit.cells[0].layers = { loadedLayer (p, writeTone (tmp.file ("Kit Samples/kick.wav"), 0.3f)) };
            k->kit.cells[7].name = juce::String::fromUTF8 ("Grün");
            k->kit.cells[7].keyLow = 70;
            k->kit.cells[7].keyHigh = 72;
            k->kit.mappings.push_back ({ 7, 0, 7, 1, {} });
            k->kit.ir = loadedLayer (p, writeTone (tmp.file ("Kit Samples/room.wav"), 0.2f));
            k->kit.ir.ref.md5.clear(); // as an older file would have it
            // The samples lie below this file's folder, which is what lets the state store them by
            // a relative path, as checked further down.
            k->kitFile = tmp.file ("Kit.trova").getFullPathName();
        }
        p.parameters.getParameter ("volume")->setValueNotifyingHost (0.25f);
        p.parameters.getParameter ("limiter")->setValueNotifyingHost (1.0f);

        TrovalinProcessor::UiState ui;
        ui.focus = 7;
        // Deliberately unsorted: the selection has to come back in its own order.
        ui.selection = { 7, 3, 9 };
        ui.panel = 4;
        ui.relative = true;
        ui.browserFolder = tmp.dir().getFullPathName();
        ui.browserLarge = true;
        ui.scale = 125;
        ui.keyboard = true;
        ui.browserOpen = true;
        ui.browserWidth = 300;
        ui.browserOverlay = true;
        ui.midiSelect = true;
        p.setUiState (ui);

        // Saved before the first processor goes out of scope, so the second one can take
        // everything only from the block and the files on disk.
        saved = stateOf (p);
        firstXml = xmlTextOf (saved);
    }

    EXPECT_TRUE (firstXml.startsWith ("<?xml"));
    EXPECT_FALSE (firstXml.containsChar ('\n')) << "one line";
    EXPECT_TRUE (firstXml.contains ("selection=\"7,3,9\""));
    EXPECT_TRUE (firstXml.contains ("relative=\"Kit Samples/kick.wav\""));
    const auto* bytes = static_cast<const std::uint8_t*> (saved.getData());
    // The length field counts the text alone, without the 8 bytes of header and the closing zero
    // byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (std::uint32_t) saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    TrovalinProcessor q;
    restore (q, saved);
    // Samples are decoded by a job after the restore returns. Without this wait the checks on the
    // layers would race against it.
    drain (ProcessorAccess::searchPool (q));
    // Saving, restoring and saving again must give the same text to the letter, which covers every
    // stored field without naming each.
    EXPECT_EQ (xmlTextOf (stateOf (q)), firstXml);

    const auto ui = q.getUiState();
    EXPECT_EQ (ui.selection, (std::vector<int> { 7, 3, 9 }));
    EXPECT_TRUE (ui.midiSelect);
    // Two separate reasons to forward: notes because of midiSelect, controllers because of the
    // restored mapping.
    EXPECT_TRUE (ProcessorAccess::forwardNotes (q).load());
    EXPECT_TRUE (ProcessorAccess::forwardControllers (q).load()) << "the kit has a mapping";
    auto kQ = q.lockKit();
    ASSERT_NE (kQ->kit.cells[0].layers.front().sample, nullptr) << "decoded by the resolve job";
    EXPECT_NE (kQ->kit.ir.sample, nullptr);
    // One accepted restore raises the generation from 0 to 1.
    EXPECT_EQ (kQ->generation, 1);
}

TEST (HostState, GarbageLeavesEverythingAsItWas)
{
    TrovalinProcessor p;
    {
        auto k = p.lockKit();
        k->kit.cells[2].name = "mine";
        k->kitFile = "/some/kit.trova";
    }
    p.parameters.getParameter ("volume")->setValueNotifyingHost (0.3f);
    TrovalinProcessor::UiState ui;
    ui.scale = 150;
    p.setUiState (ui);
    // The kit, the volume and the editor record were all set to something of their own, so a
    // partly applied block would show in this text.
    const auto before = xmlTextOf (stateOf (p));

    // A text that would be accepted. Most cases spoil just one thing about it, so that a refusal
    // has that one cause.
    const std::string good = xmlTextOf (stateOf (p)).toStdString();
    std::string deep = "<?xml version=\"1.0\"?><TrovalinState>";
    // Opens 200000 elements and closes none. A parser that recurses for each level could run out
    // of stack here.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    // The entity refers to itself twice, so expanding it would have no end.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"&a;&a;\">]><TrovalinState name=\"&a;\"/>";
    // The two added bytes begin a three-byte sequence whose last byte is absent.
    std::string badUtf8Tail = good.substr (0, good.size() / 2) + "\xe2\x82"; // a sequence cut short
    // The two bytes spell "/" in a longer form than needed, which UTF-8 forbids.
    std::string overlong = "<?xml version=\"1.0\"?><TrovalinState kitFile=\"\xc0\xaf\"/>";
    std::string random;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random rng (7);
    for (int i = 0; i < 4096; ++i)
        random += (char) rng.nextInt (256);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    juce::MemoryBlock wrongMagic = blockAround (good);
    // Flips one bit of the first byte; header length and text stay valid.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    // Seven bytes, one less than a full header: the magic is right, but the length field breaks
    // off after three of its four bytes.
    juce::MemoryBlock shortBlock ("VC2!\x01\x00\x00", 7);
    // For the negative length, -5 is masked to 4294967291. That is not negative, so blockAround
    // takes it as a stated length, and the cast to int writes it as -5 again.
    const Case cases[] = {
        { "empty", {} },
        { "header only", blockAround ("", 0, false) },
        { "too short", shortBlock },
        { "wrong magic", wrongMagic },
        { "zero length", blockAround (good, 0) },
        { "negative length", blockAround (good, -5 & 0xffffffffLL) },
        { "truncated", blockAround (good.substr (0, good.size() - 40)) },
        { "cut by its length", blockAround (good, (std::int64_t) good.size() / 2) },
        { "invalid UTF-8 tail", blockAround (badUtf8Tail, -1, false) },
        { "overlong UTF-8", blockAround (overlong) },
        { "other root", blockAround ("<?xml version=\"1.0\"?><TrovaKit name=\"x\"/>") },
        { "deep nesting", blockAround (deep) },
        { "entity bomb", blockAround (bomb) },
        { "random bytes", blockAround (random) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (xmlTextOf (stateOf (p)), before);
        auto k = p.lockKit();
        // A refused block must not count as a restore, so the generation stays at 0 through all
        // cases.
        EXPECT_EQ (k->generation, 0);
    }
    // No data but a size of 100: the pointer has to be checked before the header is read.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (xmlTextOf (stateOf (p)), before);
}

TEST (HostState, ParameterValuesThatAreNoNumbersAreLeftOut)
{
    TrovalinProcessor p;
    auto* volume = p.parameters.getParameter ("volume");
    auto* time = p.parameters.getParameter (trova::masterKey ((trova::MP) 0));
    volume->setValueNotifyingHost (0.3f);
    // Kept as the parameter reports it, so the comparison after the restore can be exact.
    const float volumeBefore = volume->getValue();

    // Each entry is judged by itself: the NaN and the infinity are passed over, and the valid
    // limiter entry after them still counts.
    const std::string text = "<?xml version=\"1.0\"?><TrovalinState version=\"1\"><trovalin>"
                             "<PARAM id=\"volume\" value=\"nan\"/>"
                             "<PARAM id=\"" + std::string (trova::masterKey ((trova::MP) 0)) + "\" value=\"inf\"/>"
                             "<PARAM id=\"limiter\" value=\"1\"/>"
                             "</trovalin></TrovalinState>";
    restore (p, blockAround (text));
    EXPECT_EQ (volume->getValue(), volumeBefore);
    EXPECT_TRUE (std::isfinite (time->getValue()));
    // The parameter and the value read through hostValues are checked separately, as a number that
    // is not finite must reach neither.
    EXPECT_TRUE (std::isfinite (ProcessorAccess::hostValues (p)[0]->load()));
    EXPECT_EQ (p.parameters.getParameter ("limiter")->getValue(), 1.0f) << "the valid entry is taken";
}

TEST (HostState, UiValuesAreClampedAndDefaulted)
{
    struct Case
    {
        const char* attributes;
        std::vector<int> selection;
        int focus, panel, scale, width;
        bool open;
    };
    // In "5,,300,-2" the empty entry is dropped, 300 becomes 127 and -2 becomes 0. An empty
    // selection falls back to the focus, here 12. Panel 1 is stored as 0 and opens the browser,
    // unless browserOpen says otherwise. Panel 20 ends at 14, scale 10 at 60 and width 1000 at
    // 520. A scale too long for an int ends at 200, and "abc" reads as 0.
    const Case cases[] = {
        { "selection=\"5,,300,-2\"", { 5, 127, 0 }, 0, 0, 100, 340, false },
        { "selection=\"\" focus=\"12\"", { 12 }, 12, 0, 100, 340, false },
        { "panel=\"1\"", { 0 }, 0, 0, 100, 340, true },
        { "panel=\"1\" browserOpen=\"0\"", { 0 }, 0, 0, 100, 340, false },
        { "panel=\"20\" scale=\"10\" browserWidth=\"1000\"", { 0 }, 0, 14, 60, 520, false },
        { "focus=\"-2147483648\" scale=\"99999999999999999999\" selection=\" 4x,abc\"", { 4, 0 }, 0, 0, 200, 340, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto ui = uiFrom (c.attributes);
        EXPECT_EQ (ui.selection, c.selection);
        EXPECT_EQ (ui.focus, c.focus);
        EXPECT_EQ (ui.panel, c.panel);
        EXPECT_EQ (ui.scale, c.scale);
        EXPECT_EQ (ui.browserWidth, c.width);
        EXPECT_EQ (ui.browserOpen, c.open);
    }

    // Without a "Ui" element the stored record stays.
    TrovalinProcessor p;
    TrovalinProcessor::UiState mine;
    // 180 is neither the default of 100 nor outside the range, so finding it again shows that the
    // record was kept.
    mine.scale = 180;
    p.setUiState (mine);
    restore (p, blockAround ("<?xml version=\"1.0\"?><TrovalinState/>"));
    EXPECT_EQ (p.getUiState().scale, 180);
}

TEST (HostState, RestoringEndsLearnAndPreviewAndReplacesTheKit)
{
    TrovalinProcessor p;
    {
        // Sets up all that a restore has to end: a running learn, a preview with content, a named
        // cell and a mapping.
        auto k = p.lockKit();
        k->learnMode = TrovalinProcessor::LearnMode::cellParam;
        k->previewCell = 4;
        k->previewContent = trova::Cell();
        k->kit.cells[4].name = "old";
        k->kit.mappings.push_back ({ 3, 0, 1, 1, {} });
        // The mapping was written directly into the kit, so the forwarding flags must be brought
        // up to date by hand.
        p.refreshForwarding();
    }
    // Without this the check for false after the restore would prove nothing.
    ASSERT_TRUE (ProcessorAccess::forwardControllers (p).load());

    ChangeCounter changes (p.broadcaster);
    // No kit element: a new default kit; a relative kit file: none.
    restore (p, blockAround ("<?xml version=\"1.0\"?><TrovalinState kitFile=\"rel/kit.trova\"/>"));
    drain (ProcessorAccess::searchPool (p));
    {
        auto k = p.lockKit();
        EXPECT_EQ (k->learnMode, TrovalinProcessor::LearnMode::none);
        EXPECT_EQ (k->previewCell, -1);
        EXPECT_FALSE (k->previewContent.has_value());
        EXPECT_TRUE (k->kit.cells[4].name.isEmpty());
        EXPECT_TRUE (k->kit.mappings.empty());
        EXPECT_TRUE (k->kitFile.isEmpty());
        // A state without a kit element is still an accepted one: the kit is replaced and the
        // generation rises.
        EXPECT_EQ (k->generation, 1);
    }
    EXPECT_FALSE (ProcessorAccess::forwardControllers (p).load());
    EXPECT_GE (changes.take(), 1);

    restore (p, blockAround ("<?xml version=\"1.0\"?><TrovalinState kitFile=\"~/kits/a.trova\"/>"));
    auto k = p.lockKit();
    // A path starting with "~" counts as absolute, unlike the relative one above, and is stored in
    // its full form.
    EXPECT_EQ (k->kitFile, juce::File ("~/kits/a.trova").getFullPathName());
}

TEST (HostState, SafeXmlChecks)
{
    struct Case
    {
        const char* bytes;
        bool valid;
    };
    const Case utf8[] = {
        { "plain", true },
        { "Gr\xc3\xbcn \xe4\xb8\xad \xf0\x9f\x8e\xb5", true },
        { "\xc3", false },             // cut short
        { "\xc0\x80", false },         // overlong zero
        { "\xed\xa0\x80", false },     // surrogate
        { "\xf4\x90\x80\x80", false }, // above U+10FFFF
        { "\x80", false },             // stray continuation
    };
    // The length comes from strlen, so a case cannot contain a zero byte; the overlong zero is
    // made of two bytes that are not zero.
    for (const auto& c : utf8)
        EXPECT_EQ (trova::isValidUtf8 (c.bytes, std::strlen (c.bytes)), c.valid) << c.bytes;

    const auto parse = [] (const std::string& s) { return trova::parseXmlBytes (s.data(), s.size()); };
    // A byte order mark is accepted, and tags inside a comment, a CDATA section or an attribute
    // value do not count as elements.
    EXPECT_NE (parse ("\xef\xbb\xbf<a><!-- <b> --><![CDATA[<c>]]><d x=\"a>b\"/></a>"), nullptr);
    std::string nested;
    // Builds exactly maxXmlDepth levels, the deepest text still accepted. The extra "b" element
    // around it makes one level too many.
    for (int i = 0; i < trova::maxXmlDepth; ++i)
        nested += "<a>";
    for (int i = 0; i < trova::maxXmlDepth; ++i)
        nested += "</a>";
    EXPECT_NE (parse (nested), nullptr);
    EXPECT_EQ (parse ("<b>" + nested + "</b>"), nullptr);
    // A document type is refused by its mere presence, even if it declares no entity.
    EXPECT_EQ (parse ("<!DOCTYPE a><a/>"), nullptr);
    // This device delivers zeros without end, so reading it to its end would not return. It has to
    // be refused before reading.
    EXPECT_EQ (trova::parseXmlFileSafely (juce::File ("/dev/zero")), nullptr) << "not a regular file";
}

/*
 * Checks which XML texts and files get through to JUCE's reader and which are turned away as null.
 * A table of short texts is put to both isPlainXml and parseXmlSafely, which must agree on each,
 * and generated nesting tests the depth limit. A written Kit then has to pass the same check and
 * keep its name, and parseXmlFileSafely adds conditions on the file itself.
 */
#include "model/Kit.h"
#include "model/SafeXml.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using namespace trova;

namespace
{

// Builds depth elements inside each other with a loop, so that 200000 levels cost the test no
// stack. Depth 0 gives an empty text, which is refused.
juce::String nested (int depth)
{
    std::string s;
    for (int k = 0; k < depth; ++k)
        s += "<a x='1'>";
    for (int k = 0; k < depth; ++k)
        s += "</a>";
    return juce::String (s);
}

} // namespace

TEST (SafeXml, AcceptsPlainXmlAndRefusesWhatJuceMishandles)
{
    // Neighbouring cases mark the edges: 1114111 is the highest code point and passes, while one
    // more, 110000 in hex, is refused.
    const struct { const char* text; bool plain; } cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?pi x?>\n<a b=\"1\" c='&lt;&#x4E2D;&#228;'>t&amp;<b/><![CDATA[<?x?>]]><!-- <?y?> --></a >", true },
        { "<a/>", true },
        { "<a/>trailing <? ignored", true },           // the reader stops after the root element
        { "<!-->--><a/>", true },                      // openers do not close themselves, as in JUCE
        { "<?>  <a/>", false },
        { "<?>  <a><?x?>b</a>", false },
        { "<a><?x?>b</a>", false },                    // JUCE loops forever on this
        { "<a><b/><?x?></a>", false },
        { "<a>&#x", false },                           // JUCE reads past the end here
        { "<a b=\"&#x\"/>", false },
        { "<!DOCTYPE a [<!ENTITY e \"x&e;\">]><a v=\"&e;\"/>", false }, // JUCE recurses until the stack ends
        { "<a>&e;</a>", false },
        { "<a>&#0;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a>&#1114111;</a>", true },
        { "<a></b>", false },
        { "<a>", false },
        { "<a b=1/>", false },
        { "<a b=\"<\"/>", false },
        { "<a b=\"1\"c=\"2\"/>", false },
        { "< a/>", false },
        { "", false },
        { "text only", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isPlainXml (juce::String::fromUTF8 (c.text)), c.plain) << c.text;
        // A text wrongly let through here really reaches JUCE's reader, so a mistake may show as a
        // hang or crash instead of a failed check.
        EXPECT_EQ (parseXmlSafely (juce::String::fromUTF8 (c.text)) != nullptr, c.plain) << c.text;
    }

    // The limit counts as allowed, one level more doesn't.
    EXPECT_NE (parseXmlSafely (nested (maxXmlDepth)), nullptr);
    EXPECT_EQ (parseXmlSafely (nested (maxXmlDepth + 1)), nullptr);
    EXPECT_EQ (parseXmlSafely (nested (200000)), nullptr); // JUCE's own reader overflows the stack on this
}

TEST (SafeXml, WrittenKitsAreAccepted)
{
    Kit k;
    // Characters that need escaping, a control character and a multi-byte one, all of which the
    // writer's output must carry through the check.
    k.name = juce::String::fromUTF8 ("Tab\there \"<&>\" \x01 \xe4\xb8\xad");
    k.cells[0].name = "x\r\ny";
    const auto text = k.toXml()->toString();
    auto back = parseXmlSafely (text);
    // ASSERT, because the next line dereferences the result.
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (Kit::fromXml (*back).name, k.name);
}

TEST (SafeXml, FilesMustBeRegularAndPlain)
{
    test::TempDir t;
    const auto good = t.file ("k.trova");
    good.replaceWithText ("<TrovaKit name=\"n\"/>");
    const auto bad = t.file ("bad.trova");
    bad.replaceWithText ("<TrovaKit><?x?>text</TrovaKit>");
    const auto fifo = t.file ("fifo.trova");
    // Opening a FIFO for reading waits for a writer, and none comes here. The file's type must
    // therefore be checked before it is opened, or the test would hang.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto e = parseXmlFileSafely (good);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getStringAttribute ("name"), "n");
    // A regular file gets the same content check as a text, and failures of either kind come back
    // as null.
    EXPECT_EQ (parseXmlFileSafely (bad), nullptr);
    EXPECT_EQ (parseXmlFileSafely (fifo), nullptr);
    EXPECT_EQ (parseXmlFileSafely (t.file ("missing.trova")), nullptr);
    EXPECT_EQ (parseXmlFileSafely (t.dir()), nullptr);
}

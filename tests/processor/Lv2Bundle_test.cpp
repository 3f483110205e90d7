// The LV2 bundle the build wrote, read with the LV2 tools hosts are built on: the validator of
// lv2-dev, lv2info of lilv and sordi of serd.
#include "processor/TrovalinProcessor.h"

#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "model/MasterParams.h"
#include "support/EnvVar.h"
#include "support/LanguageScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Defined only by the build without sanitizers, which also builds the bundle before these tests.
#ifdef TROVALIN_LV2_BUNDLE

using trova::MP;
using trova::test::LanguageScope;

namespace
{
// Set by the JUCE build. It names the plug-in for lv2info and is the stem of the parameter IRIs
// below.
const juce::String pluginUri { JucePlugin_LV2URI };

juce::File bundle() { return juce::File (juce::String::fromUTF8 (TROVALIN_LV2_BUNDLE)); }

// The defaults describe a failure: started stays false when the tool cannot be launched, and
// exitCode stays -1 if it does not finish in time. Tests check started first, to tell a tool that
// is not installed from one that found a fault.
struct Run
{
    bool started = false;
    int exitCode = -1;
    juce::String output; // stdout and stderr
};

Run run (const juce::StringArray& args)
{
    Run r;
    juce::ChildProcess child;
    // The arguments go over as a list, so a path with blanks needs no quoting.
    r.started = child.start (args);
    if (! r.started)
        return r;
    // Read before waiting: this returns once the child closes its output, whereas a child with a
    // full pipe would block and not exit. The 60 seconds below therefore count only from the end
    // of the output.
    r.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (60000))
        r.exitCode = (int) child.getExitCode();
    return r;
}

bool hasErrorLine (const juce::String& output)
{
    // Only the start of a line counts, so the validator's summary "Found 0 errors among" is not
    // taken for an error.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.trimStart().startsWithIgnoreCase ("error"))
            return true;
    return false;
}

// --- N-Triples, as sordi writes it: one triple a line ----------------------------------------------
struct Term
{
    // Keeps a literal apart from an IRI with the same text; parseTriple() relies on it to refuse a
    // literal as subject or predicate.
    bool literal = false;
    juce::String text; // an IRI without its brackets, a blank node "_:b1", or a literal's value
};

struct Triple
{
    juce::String subject, predicate;
    Term object;
};

// Literals are gathered as UTF-8 bytes, so an escaped code point has to be turned into bytes too
// before the whole is decoded.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    out += juce::String::charToString (c).toStdString();
}

// Reads one term at pos (moved past it and the blank after it).
std::optional<Term> readTerm (const std::string& line, size_t& pos)
{
    Term term;
    if (pos >= line.size())
        return std::nullopt;

    // The three kinds of term are told apart by how they begin: an angle bracket, "_:" or a quote.
    // Anything else, such as the final dot, is no term.
    if (line[pos] == '<')
    {
        const auto end = line.find ('>', pos);
        if (end == std::string::npos)
            return std::nullopt;
        term.text = juce::String::fromUTF8 (line.substr (pos + 1, end - pos - 1).c_str());
        pos = end + 1;
    }
    else if (line.compare (pos, 2, "_:") == 0)
    {
        // A blank node has no closing sign and ends at the next blank. Its "_:" stays in the text,
        // so the same node matches as an object and later as a subject.
        const auto end = line.find (' ', pos);
        if (end == std::string::npos)
            return std::nullopt;
        term.text = juce::String (line.substr (pos, end - pos));
        pos = end;
    }
    else if (line[pos] == '"')
    {
        std::string value;
        ++pos;
        while (pos < line.size() && line[pos] != '"')
        {
            // Plain bytes are copied one by one, which leaves characters of several bytes intact.
            if (line[pos] != '\\')
            {
                value += line[pos++];
                continue;
            }
            if (pos + 1 >= line.size())
                return std::nullopt;
            // pos moves past the backslash and its letter at once, so an escaped quote cannot end
            // the loop.
            const char e = line[pos + 1];
            pos += 2;
            switch (e)
            {
                case 't': value += '\t'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case '"': value += '"'; break;
                case '\\': value += '\\'; break;
                case 'u':
                case 'U':
                {
                    const size_t digits = e == 'u' ? 4 : 8;
                    if (pos + digits > line.size())
                        return std::nullopt;
                    appendUtf8 (value, (juce::juce_wchar) std::stoul (line.substr (pos, digits), nullptr, 16));
                    pos += digits;
                    break;
                }
                // An unknown escape rejects the whole term, so the test fails on it rather than
                // comparing altered text.
                default: return std::nullopt;
            }
        }
        // The loop also ends when the line does, which means the closing quote is missing.
        if (pos >= line.size())
            return std::nullopt;
        ++pos; // the closing quote
        // A datatype or language tag follows without a blank.
        if (line.compare (pos, 3, "^^<") == 0 || (pos < line.size() && line[pos] == '@'))
        {
            // A language tag runs up to the next blank, a datatype up to its closing bracket,
            // which is skipped as well. Both are dropped: "3" with an integer datatype reads as
            // just 3, so values can be compared as text.
            const auto end = line.find (line[pos] == '@' ? ' ' : '>', pos);
            if (end == std::string::npos)
                return std::nullopt;
            pos = line[pos] == '@' ? end : end + 1;
        }
        term.literal = true;
        term.text = juce::String::fromUTF8 (value.c_str());
    }
    else
    {
        return std::nullopt;
    }

    // Leaves pos at the start of the next term, as the next call expects.
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return term;
}

// Reads three terms in a row, each only if the one before it was read, so the first failure
// carries through to the single check below.
std::optional<Triple> parseTriple (const std::string& line)
{
    size_t pos = 0;
    const auto s = readTerm (line, pos);
    const auto p = s ? readTerm (line, pos) : std::nullopt;
    const auto o = p ? readTerm (line, pos) : std::nullopt;
    // After the object exactly one dot must remain; a missing dot or further text rejects the
    // line.
    if (! o || line.compare (pos, std::string::npos, ".") != 0 || s->literal || p->literal)
        return std::nullopt;
    return Triple { s->text, p->text, *o };
}

// Triples by subject, then by predicate. The inner map is a multimap because a subject may repeat
// a predicate, as a parameter does with one scalePoint for each choice.
struct Graph
{
    std::map<juce::String, std::multimap<juce::String, Term>> bySubject;

    std::vector<Term> objects (const juce::String& subject, const juce::String& predicate) const
    {
        std::vector<Term> result;
        // Looked up with find, as operator[] would add the subject and is not allowed on a const
        // map. An unknown subject gives an empty list.
        const auto it = bySubject.find (subject);
        if (it != bySubject.end())
            for (auto [a, b] = it->second.equal_range (predicate); a != b; ++a)
                result.push_back (a->second);
        return result;
    }

    // For predicates that must occur exactly once. With none or several it returns a text such as
    // "<0 values>", so a comparison fails and its message shows the count.
    juce::String one (const juce::String& subject, const juce::String& predicate) const
    {
        const auto all = objects (subject, predicate);
        return all.size() == 1 ? all.front().text : juce::String ("<" + juce::String ((int) all.size()) + " values>");
    }
};

const juce::String rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
const juce::String rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
const juce::String rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";
const juce::String lv2 = "http://lv2plug.in/ns/lv2core#";

juce::String parameterIri (MP p) { return pluginUri + ":" + trova::masterKey (p); }

// How many of the 68 parameter labels in the graph are the names a processor built in `lang` gives.
int labelsMatching (const Graph& g, int lang, juce::String& firstMismatch)
{
    // Must come before the processor, which takes its parameter names in the language current at
    // its construction.
    const LanguageScope scope (lang);
    TrovalinProcessor p;
    int matches = 0;
    for (int i = 0; i < trova::kNumMasterParams; ++i)
    {
        // Relies on the processor's first parameters being the master parameters in MP order. The
        // length of 1024 keeps long names from being cut.
        const auto expected = p.getParameters()[i]->getName (1024);
        const auto written = g.one (parameterIri ((MP) i), rdfsLabel);
        if (written == expected)
            ++matches;
        else if (firstMismatch.isEmpty())
            firstMismatch = trova::masterKey ((MP) i) + juce::String (": \"") + written + "\", expected \"" + expected + "\"";
    }
    return matches;
}
} // namespace

TEST (Lv2Bundle, TheValidatorFindsNoError)
{
    const auto dir = bundle();
    // All three files go to one call, so terms used in one and described in another can be
    // resolved together.
    const auto r = run ({ "lv2_validate",
                          dir.getChildFile ("manifest.ttl").getFullPathName(),
                          dir.getChildFile ("dsp.ttl").getFullPathName(),
                          dir.getChildFile ("ui.ttl").getFullPathName() });
    ASSERT_TRUE (r.started) << "lv2_validate (lv2-dev, with sordi) is not installed";
    EXPECT_EQ (r.exitCode, 0) << r.output;
    // It also exits 0 on a file it could not read; those show as error lines.
    EXPECT_TRUE (r.output.contains ("Found 0 errors among")) << r.output;
    EXPECT_FALSE (hasErrorLine (r.output)) << r.output;
}

TEST (Lv2Bundle, LilvFindsTheLabelledPresetAndTheAuthor)
{
    // lilv finds bundles through LV2_PATH; only the folder of this build's bundle is listed.
    const trova::test::EnvVar lv2Path ("LV2_PATH", bundle().getParentDirectory().getFullPathName());
    // The child inherits the environment at its start, so lv2Path must be set before this and live
    // until the run is over.
    const auto r = run ({ "lv2info", pluginUri });
    ASSERT_TRUE (r.started) << "lv2info (lilv-utils) is not installed";
    ASSERT_EQ (r.exitCode, 0) << r.output;

    const auto lines = juce::StringArray::fromLines (r.output);
    juce::StringArray presets;
    juce::String author;
    bool email = false;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line.startsWith ("Author:"))
            author = line.fromFirstOccurrenceOf (":", false, false).trim();
        // "Author Email:" does not begin with "Author:", so this line cannot overwrite the author
        // read above.
        email = email || line.startsWith ("Author Email:");
        // The names stand on the lines below the heading, up to the first blank line or the end of
        // the output.
        if (line.startsWith ("Presets:"))
            for (int j = i + 1; j < lines.size() && lines[j].trim().isNotEmpty(); ++j)
                presets.add (lines[j].trim());
    }

    // The plug-in's part of the report, without the 35 ports.
    const auto report = r.output.upToFirstOccurrenceOf ("Port 0:", false, false);
    // Joined into one string, so a missing, renamed or additional preset fails the same check; a
    // second one would show up after a bar.
    EXPECT_EQ (presets.joinIntoString ("|").toStdString(), "Trovalin") << report;
    EXPECT_EQ (author.toStdString(), "Ostrelwerk") << "found on the project the plug-in names\n" << report;
    EXPECT_FALSE (email) << "the manufacturer has no e-mail address\n" << report;
}

TEST (Lv2Bundle, ChoiceScalePointsAreTheWholeNumbersOfTheirRangeWithTranslatedLabels)
{
    const auto r = run ({ "sordi", "-o", "ntriples", bundle().getChildFile ("dsp.ttl").getFullPathName() });
    ASSERT_TRUE (r.started) << "sordi is not installed";
    ASSERT_EQ (r.exitCode, 0) << r.output;
    // Run mixes stderr into the output. Checking for errors first gives a clear message, where the
    // parser would merely complain of a line that is no triple.
    ASSERT_FALSE (hasErrorLine (r.output)) << r.output;

    Graph g;
    for (const auto& line : juce::StringArray::fromLines (r.output))
    {
        // The line break at the end of the output leaves an empty last line.
        if (line.isEmpty())
            continue;
        const auto t = parseTriple (line.toStdString());
        ASSERT_TRUE (t.has_value()) << "not a triple: " << line;
        g.bySubject[t->subject].emplace (t->predicate, t->object);
    }

    // The generator constructs the processor in the language of the build's environment (its
    // locale or settings file): find that language by the 68 names, then expect its texts.
    int lang = -1;
    juce::String mismatches;
    // Stops at the first language in which all the names match. The others leave their first
    // mismatch for the message below.
    for (int l = trova::german; l <= trova::russian && lang < 0; ++l)
    {
        juce::String first;
        if (labelsMatching (g, l, first) == trova::kNumMasterParams)
            lang = l;
        else
            mismatches << "language " << l << ": " << first << "\n";
    }
    ASSERT_GE (lang, 0) << "the parameter labels are the host names of no language\n" << mismatches;

    // Needed again because labelsMatching() ended its own scope on return; trova::tr() below has
    // to answer in the language just found.
    const LanguageScope scope (lang);
    int choices = 0;
    for (int i = 0; i < trova::kNumMasterParams; ++i)
    {
        const auto m = (MP) i;
        const auto& spec = trova::masterSpec (m);
        const auto iri = parameterIri (m);
        SCOPED_TRACE (trova::masterKey (m));

        EXPECT_EQ (g.one (iri, rdfType).toStdString(), (lv2 + "Parameter").toStdString());
        EXPECT_TRUE (g.objects (iri, lv2 + "portProperty").empty()) << "a property of ports";

        // Each object here is a node, not a value: its number and label are further triples with
        // that node as subject, read through point.text below.
        const auto points = g.objects (iri, lv2 + "scalePoint");
        if (! spec.isChoice())
        {
            EXPECT_TRUE (points.empty());
            continue;
        }

        ++choices;
        const int n = (int) spec.choices.size();
        EXPECT_EQ (g.one (iri, lv2 + "minimum").toStdString(), "0");
        // Choices count from 0, so three of them end at 2. The comparison is by text and expects
        // whole numbers: "2.0" would fail.
        EXPECT_EQ (g.one (iri, lv2 + "maximum").toStdString(), std::to_string (n - 1));
        EXPECT_EQ (g.one (iri, lv2 + "default").toStdString(), std::to_string (juce::roundToInt (spec.def)));

        // Keyed by value, so the order in which the points were written does not matter.
        std::map<std::string, std::string> written; // value text -> label
        for (const auto& point : points)
            written[g.one (point.text, rdfValue).toStdString()] = g.one (point.text, rdfsLabel).toStdString();

        std::map<std::string, std::string> expected;
        for (int k = 0; k < n; ++k)
            expected[std::to_string (k)] = trova::tr (spec.choices[(size_t) k]).toStdString();

        // The map merges points that have the same value, so the number of points is checked
        // separately.
        EXPECT_EQ ((int) points.size(), n);
        EXPECT_EQ (written, expected);
    }
    // Guards the loop itself: if isChoice() stopped recognising choices, their checks would be
    // skipped without notice. Adding or removing a choice parameter means changing this number.
    EXPECT_EQ (choices, 18);
}

#endif

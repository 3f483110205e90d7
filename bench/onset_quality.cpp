// Quality report of the slicer's onset detection, a tool beside the benchmarks (not a test): the
// F-measure, within 50 ms, of findOnsets against aubio's spectral-flux detector
// (`aubioonset -O specflux`) on real CC0 loops. A far lower score than usual points at a fault.
//
//   onset_quality [folder with the loops] [loop names without extension ...]
//
// Without arguments it reads Debian's sonic-pi-samples.
#include "engine/Onsets.h"
#include "model/SampleCache.h"
#include "model/Slicer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// The bound is inclusive and applies to both sides: an onset found at 1.04 s matches a reference
// at 1.00 s, one at 1.06 s does not.
constexpr double window = 0.05; // seconds either side

// Onset times of aubio's detector, or nothing when it cannot be run.
std::vector<double> aubioOnsets (const juce::File& file, bool& ran)
{
    juce::ChildProcess aubio;
    // Arguments go in as an array, so a path with spaces stays one argument. Only stdout is
    // captured, which keeps messages on stderr from being parsed as times.
    ran = aubio.start (juce::StringArray { "aubioonset", "-O", "specflux", "-i", file.getFullPathName() },
                       juce::ChildProcess::wantStdOut);
    std::vector<double> times;
    if (! ran)
        return times;
    // Reading comes before waiting: it drains the pipe until the child closes it, so a long list
    // of onsets cannot block the child on a full pipe.
    const auto text = aubio.readAllProcessOutput();
    // From here ran also covers the exit code. True with an empty list means that aubio found no
    // onsets; with false the caller drops the loop, whatever was parsed.
    ran = aubio.waitForProcessToFinish (60000) && aubio.getExitCode() == 0;
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            times.push_back (line.trim().getDoubleValue());
    // score() walks the reference in ascending order and does not sort it itself.
    std::sort (times.begin(), times.end());
    return times;
}

struct Score
{
    int matched = 0, found = 0, reference = 0;
    double precision() const { return found > 0 ? (double) matched / found : 0.0; }
    double recall() const { return reference > 0 ? (double) matched / reference : 0.0; }
    // Harmonic mean of precision and recall, 0 when both are 0. With 8 matched of 10 found and 16
    // in the reference: P 0.8, R 0.5, F 0.8 / 1.3 = 0.62.
    double f() const
    {
        const double p = precision(), r = recall();
        return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
    }
};

// One-to-one matches within the window; on two sorted lists the greedy walk is a largest matching.
Score score (std::vector<double> found, const std::vector<double>& reference)
{
    std::sort (found.begin(), found.end());
    Score s;
    s.found = (int) found.size();
    s.reference = (int) reference.size();
    // Without a match the earlier time is dropped, as everything left in the other list lies even
    // further from it. Found {1.00, 1.03} against {1.04}: 1.00 takes the reference, 1.03 stays
    // unmatched, so P is 0.5 and R is 1.
    for (size_t i = 0, j = 0; i < found.size() && j < reference.size();)
    {
        if (std::abs (found[i] - reference[j]) <= window)
        {
            ++s.matched;
            ++i;
            ++j;
        }
        else if (found[i] < reference[j])
            ++i;
        else
            ++j;
    }
    return s;
}
} // namespace

int main (int argc, char** argv)
{
    juce::File folder ("/usr/share/sonic-pi/samples");
    juce::StringArray names { "loop_amen",       "loop_amen_full", "loop_breakbeat", "loop_compus", "loop_garzul",
                              "loop_industrial", "loop_mika",      "loop_safari",    "loop_tabla" };
    if (argc > 1)
        folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (argc > 2)
    {
        // Names given on the command line replace the default list, and they can only follow a
        // folder.
        names.clear();
        for (int i = 2; i < argc; ++i)
            names.add (juce::String::fromUTF8 (argv[i]));
    }

    std::printf ("F-measure within %.0f ms against aubioonset -O specflux\n\n", window * 1000.0);
    // Each 22-character group title spans four columns of the rows below: 5 + 5 + 5 + 4 plus three
    // spaces. Widths have to change together here, in the second heading and in the result row.
    std::printf ("%-16s %7s %5s | %-22s | %-22s | %-22s\n", "loop", "seconds", "aubio", "findOnsets (all)",
                 "cut points, sens. 0.5", "cut points, sens. 1");
    std::printf ("%-16s %7s %5s | %5s %5s %5s %4s | %5s %5s %5s %4s | %5s %5s %5s %4s\n", "", "", "", "found", "P", "R",
                 "F", "found", "P", "R", "F", "found", "P", "R", "F");

    trova::SampleCache cache;
    double sumAll = 0.0, sumHalf = 0.0, sumOne = 0.0;
    int loops = 0;
    for (const auto& name : names)
    {
        const auto file = folder.getChildFile (name + ".flac");
        juce::String error;
        const auto loop = cache.get (file, error);
        if (loop == nullptr)
        {
            std::printf ("%-16s cannot be read: %s\n", name.toRawUTF8(), error.toRawUTF8());
            continue;
        }
        bool ran = false;
        const auto reference = aubioOnsets (file, ran);
        if (! ran)
        {
            std::printf ("%-16s aubioonset did not run (package aubio-tools)\n", name.toRawUTF8());
            continue;
        }

        const double rate = loop->sampleRate;
        const auto onsets = trova::slicer::findOnsets (*loop);
        std::vector<double> all;
        // Positions are in sample frames: 22050 at 44.1 kHz becomes 0.5 s, the unit aubio reports
        // in.
        for (const auto& o : onsets)
            all.push_back (o.position / rate);
        // Cut points are fractions of the loop, so 0.25 in a 2 s loop is 0.5 s. Both sensitivities
        // choose from the same detected onsets.
        const auto cutTimes = [&] (float sens) {
            std::vector<double> t;
            const double seconds = trova::slicer::loopSeconds (*loop);
            for (float c : trova::slicer::slicesFor (onsets, sens, *loop))
                t.push_back (c * seconds);
            return t;
        };

        const auto a = score (all, reference), h = score (cutTimes (0.5f), reference), o = score (cutTimes (1.0f), reference);
        std::printf ("%-16s %7.2f %5d | %5d %5.2f %5.2f %4.2f | %5d %5.2f %5.2f %4.2f | %5d %5.2f %5.2f %4.2f\n",
                     name.toRawUTF8(), trova::slicer::loopSeconds (*loop), a.reference, a.found, a.precision(),
                     a.recall(), a.f(), h.found, h.precision(), h.recall(), h.f(), o.found, o.precision(),
                     o.recall(), o.f());
        // Reached only by loops that were read and had a reference. Each counts equally in the
        // mean, however many onsets it has.
        sumAll += a.f();
        sumHalf += h.f();
        sumOne += o.f();
        ++loops;
    }

    if (loops > 0)
        std::printf ("\nmean F over %d loops: findOnsets %.2f, cut points at 0.5 %.2f, at 1 %.2f\n", loops,
                     sumAll / loops, sumHalf / loops, sumOne / loops);
    // The exit code says whether at least one loop was scored; a low score does not change it.
    return loops > 0 ? 0 : 1;
}

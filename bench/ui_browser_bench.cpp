// The sample browser's folder tree on a generated library of 100,000 files: a shown folder of
// 20,000 files and 80 sub-folders of 1,000 files each, read on the browser thread.
//
// List: from showing the folder until its 20,000 files and 80 folders are rows of the tree.
//   Bar: at most 1 s.
// Refilter: with all 80 sub-folders opened (100,080 rows), from a change of the search words until
//   the tree shows what the new words let through. Bar: at most 1 s.
// maxStepMs (both): the longest single step the message thread takes (a batch of listings put into
//   the tree, a change of words handed to the lists, a folder's rows dropped). Bar: at most 10 ms.
//   maxTakeMs: the longest of those that put listings into the tree.
#include "BenchMain.h"
#include "ui/browser/BrowserTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
constexpr int rootFiles = 20000;
constexpr int subFolders = 80;
constexpr int filesPerSubFolder = 1000;

const char* const kinds[] = { "Kick", "Snare", "HiHat", "Clap" };

juce::File libraryPath()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("trovalin-browser-bench-" + juce::String (getpid()));
}

// Made on first use, removed when the program ends.
juce::File library()
{
    static const juce::File root = []
    {
        const auto r = libraryPath();
        auto makeFiles = [] (const juce::File& folder, int count)
        {
            folder.createDirectory();
            for (int i = 0; i < count; ++i)
                juce::FileOutputStream (folder.getChildFile (juce::String (kinds[i % 4]) + " "
                                                              + juce::String (i).paddedLeft ('0', 5) + ".wav"));
        };
        makeFiles (r.getChildFile ("Library"), rootFiles);
        for (int s = 0; s < subFolders; ++s)
            makeFiles (r.getChildFile ("Library").getChildFile ("Folder " + juce::String (s)), filesPerSubFolder);
        r.getChildFile ("Elsewhere").createDirectory();
        return r;
    }();
    return root;
}

struct Stepper
{
    double maxStepMs = 0.0, maxTakeMs = 0.0;

    template <class Fn>
    void step (Fn&& fn)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        fn();
        maxStepMs = std::max (maxStepMs, juce::Time::getMillisecondCounterHiRes() - t0);
    }

    // What the message loop does while listings come: one budgeted step per message.
    bool runUntilUpToDate (BrowserTree& tree, double timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            step ([&tree] { tree.takeListings (4.0); });
            maxTakeMs = std::max (maxTakeMs, juce::Time::getMillisecondCounterHiRes() - t0);
            if (tree.isUpToDate())
                return true;
            juce::Thread::yield();
        }
        return false;
    }
};

void BM_ListTwentyThousand (benchmark::State& state)
{
    const auto lib = library();
    juce::TimeSliceThread thread ("Trovalin Browser");
    thread.startThread (juce::Thread::Priority::low);
    BrowserTree tree (thread);
    tree.setSize (320, 400);
    Stepper s;

    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        s.step ([&] { tree.setFolder (lib.getChildFile ("Library")); });
        if (! s.runUntilUpToDate (tree, 30000.0))
            state.SkipWithError ("not listed in 30 s");
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0);

        if (tree.getRootItem()->getNumSubItems() != rootFiles + subFolders)
            state.SkipWithError ("wrong number of rows");
        s.step ([&] { tree.setFolder (lib.getChildFile ("Elsewhere")); }); // drops the 20,080 rows
        s.runUntilUpToDate (tree, 30000.0);
    }
    state.counters["maxStepMs"] = s.maxStepMs;
    state.counters["maxTakeMs"] = s.maxTakeMs;
    thread.stopThread (2000);
}
BENCHMARK (BM_ListTwentyThousand)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_RefilterEverythingShown (benchmark::State& state)
{
    const auto lib = library();
    juce::TimeSliceThread thread ("Trovalin Browser");
    thread.startThread (juce::Thread::Priority::low);
    BrowserTree tree (thread);
    tree.setSize (320, 400);
    Stepper s;

    tree.setFolder (lib.getChildFile ("Library"));
    s.runUntilUpToDate (tree, 30000.0);
    for (int i = 0; i < subFolders; ++i)
        if (auto* item = tree.findItem (lib.getChildFile ("Library").getChildFile ("Folder " + juce::String (i))))
            item->setOpen (true);
    s.runUntilUpToDate (tree, 60000.0);
    s.maxStepMs = 0.0; // the set-up opened 80 folders in one go; what counts is below

    int n = 0;
    for (auto _ : state)
    {
        const juce::String words = (n++ % 2 == 0) ? "kick" : "";
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        s.step ([&] { tree.setWords (words); });
        if (! s.runUntilUpToDate (tree, 30000.0))
            state.SkipWithError ("not filtered in 30 s");
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0);
    }
    state.counters["maxStepMs"] = s.maxStepMs;
    state.counters["maxTakeMs"] = s.maxTakeMs;
    thread.stopThread (2000);
}
BENCHMARK (BM_RefilterEverythingShown)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (6);

} // namespace

int main (int argc, char** argv)
{
    return trova::bench::runBenchmarks (argc, argv, {}, [] { libraryPath().deleteRecursively(); });
}

#pragma once

#include "ProcessorFixture.h"

#include "support/AudioFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace trova::test
{

// Waits until every job queued on the pool before this call has ended (one thread per pool).
// The event is shared: the job may still be inside signal() when the wait returns.
inline void drain (juce::ThreadPool& pool)
{
    auto done = std::make_shared<juce::WaitableEvent>();
    pool.addJob ([done] { done->signal(); });
    ASSERT_TRUE (done->wait (30000)) << "pool did not drain";
}

inline void drainAll (TrovalinProcessor& p)
{
    drain (p.searchPool);
    drain (p.samplePool);
}

// Holds a pool's thread until opened, so that jobs queued behind it wait. Lets go by itself when
// the processor stops its jobs.
struct Gate
{
    std::shared_ptr<juce::WaitableEvent> opened = std::make_shared<juce::WaitableEvent> (true);

    void hold (TrovalinProcessor& p, juce::ThreadPool& pool)
    {
        pool.addJob ([e = opened, &p]
        {
            while (! e->wait (2))
                if (p.jobShouldStop())
                    break;
        });
    }

    void open() { opened->signal(); }
};

// A mono WAV of `frames` frames: different lengths give different digests.
inline juce::File tone (const juce::File& file, int frames)
{
    writeWav (file, toneBuffer (1, frames, 44100.0), 44100.0);
    return file;
}

// A reference to a sample that is nowhere to be found.
inline SampleRef lostRef (const juce::String& name, const juce::String& md5)
{
    SampleRef r;
    r.path = "/nowhere/gone/" + name;
    r.file = name;
    r.md5 = md5;
    return r;
}

inline Layer unloaded (const SampleRef& ref, int velLow = 0, int velHigh = 127)
{
    Layer l;
    l.ref = ref;
    l.velLow = velLow;
    l.velHigh = velHigh;
    return l;
}

} // namespace trova::test

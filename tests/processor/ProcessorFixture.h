#pragma once

#include "processor/TrovalinProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace trova::test
{

// Counts the change messages the processor sent, delivered synchronously on demand.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    // Delivers a pending change message, if any, and returns how many arrived so far.
    int take()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// The pending snapshot as the audio thread would find it (for telling whether something published).
inline std::shared_ptr<const EngineKit> pendingSnapshot (TrovalinProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (p.slotLock);
    return p.kitPending;
}

inline std::shared_ptr<const EngineKit> liveSnapshot (TrovalinProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (p.slotLock);
    return p.kitLive;
}

// Waits until every job queued on the pool before this call has finished (one thread per pool).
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

// Holds a pool's thread until opened (at the latest when the gate dies), so that the jobs queued
// behind it wait. The event is shared with the job, which may still be waking when the gate is
// gone. Held with the processor, it also lets go when the processor stops its jobs.
struct Gate
{
    Gate() = default;
    explicit Gate (juce::ThreadPool& pool) { hold (pool); }
    ~Gate() { open(); }
    Gate (const Gate&) = delete;
    Gate& operator= (const Gate&) = delete;

    void hold (juce::ThreadPool& pool)
    {
        pool.addJob ([e = opened] { e->wait (30000); });
    }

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

    std::shared_ptr<juce::WaitableEvent> opened = std::make_shared<juce::WaitableEvent> (true);
};

} // namespace trova::test

#pragma once

#include "processor/TrovalinProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

namespace trova::test
{

// The internals no view gets (hand-over slots, pools, engine, atomics of the threads), for tests
// that check the hand-overs, the jobs and the audio thread's side. Befriended by the processor.
struct ProcessorAccess
{
    using Proc = TrovalinProcessor;

    static Engine& engine (Proc& p) { return p.engine; }
    static SampleCache& cache (Proc& p) { return p.cache; }
    static juce::ThreadPool& samplePool (Proc& p) { return p.samplePool; }
    static juce::ThreadPool& searchPool (Proc& p) { return p.searchPool; }
    static void tick (Proc& p) { p.timerCallback(); }

    // Hand-over slots: under slotLock.
    static juce::SpinLock& slotLock (Proc& p) { return p.slotLock; }
    static std::shared_ptr<const EngineKit>& kitPending (Proc& p) { return p.kitPending; }
    static std::shared_ptr<const EngineKit>& kitLive (Proc& p) { return p.kitLive; }
    static std::shared_ptr<const EngineKit>& kitRetired (Proc& p) { return p.kitRetired; }
    static std::shared_ptr<Proc::Audition>& auditionPending (Proc& p) { return p.auditionPending; }
    static std::shared_ptr<Proc::Audition>& auditionLive (Proc& p) { return p.auditionLive; }

    // Atomics shared with the audio thread and the jobs.
    static std::atomic<bool>& forwardControllers (Proc& p) { return p.forwardControllers; }
    static std::atomic<bool>& forwardNotes (Proc& p) { return p.forwardNotes; }
    static std::atomic<int>& midiSelectedCell (Proc& p) { return p.midiSelectedCell; }
    static std::atomic<bool>& searching (Proc& p) { return p.searching; }
    static std::atomic<int>& previewNote (Proc& p) { return p.previewNote; }
    static std::atomic<int>& killCell (Proc& p) { return p.killCell; }
    static std::atomic<std::uint32_t>& previewNoteOffAt (Proc& p) { return p.previewNoteOffAt; }
    static std::atomic<double>& deviceRate (Proc& p) { return p.deviceRate; }
    static std::atomic<bool>& irBuilding (Proc& p) { return p.irBuilding; }
    static std::atomic<int>& irRebuilds (Proc& p) { return p.irRebuilds; }

    // The audio thread's learn queue and host values.
    static juce::AbstractFifo& learnFifo (Proc& p) { return p.learnFifo; }
    static std::array<std::uint32_t, Proc::learnQueueSize>& learnQueue (Proc& p) { return p.learnQueue; }
    static std::array<std::atomic<float>*, Proc::numHostParams>& hostValues (Proc& p) { return p.hostValues; }
    static int maxSubBlock (Proc& p) { return p.maxSubBlock; }
};

// The pending notice, read under the guard.
inline juce::String noticeOf (const TrovalinProcessor& p)
{
    const auto k = p.lockKit();
    return k->notice;
}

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
    const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
    return ProcessorAccess::kitPending (p);
}

inline std::shared_ptr<const EngineKit> liveSnapshot (TrovalinProcessor& p)
{
    const juce::SpinLock::ScopedLockType sl (ProcessorAccess::slotLock (p));
    return ProcessorAccess::kitLive (p);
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
    drain (ProcessorAccess::searchPool (p));
    drain (ProcessorAccess::samplePool (p));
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

#pragma once

#include "processor/TrovalinProcessor.h"

#include <juce_events/juce_events.h>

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

} // namespace trova::test

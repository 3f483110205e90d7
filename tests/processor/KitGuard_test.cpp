// The one door to the kit-lock state: what can be reached without the guard, what the guard
// allows, and that it is the processor's own recursive lock.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <utility>

using trova::test::ProcessorAccess;

namespace
{
using Guard = TrovalinProcessor::KitGuard;
using ConstGuard = TrovalinProcessor::ConstKitGuard;

// Access is checked inside a requires-expression, so each of these is false when the member is
// private or the call is deleted.
template <class T> concept stateReachable = requires (T& p) { p.kitState; };
template <class T> concept lockReachable = requires (T& p) { p.kitLock; };
template <class T> concept slotsReachable = requires (T& p) { p.kitPending; p.auditionLive; p.slotLock; };
template <class T> concept internalsReachable = requires (T& p) { p.engine; p.cache; p.samplePool; p.hostValues; };
// `lockKit()` returns a guard by value, so here it is a temporary that dies at the end of the full
// expression. Any pointer or reference taken through it would outlive the lock.
template <class T> concept arrowOnTemporary = requires (T& p) { p.lockKit()->kit; };
template <class T> concept starOnTemporary = requires (T& p) { (*p.lockKit()).kit; };
template <class T> concept constArrowOnTemporary = requires (const T& p) { p.lockKit()->kit; };
// `g` is an lvalue whatever `G` is, so this tests the operators on a guard that has a name. With a
// const `G` it tests the const overloads.
template <class G> concept arrowOnNamed = requires (G& g) { g->kit; (*g).learnMode; };
template <class T> concept attachable = requires (T& p) { p.parameters; p.keyboardState; p.broadcaster; };

static_assert (! stateReachable<TrovalinProcessor>);
static_assert (! lockReachable<TrovalinProcessor>);
static_assert (! slotsReachable<TrovalinProcessor>);
static_assert (! internalsReachable<TrovalinProcessor>);
static_assert (! arrowOnTemporary<TrovalinProcessor>, "the lock would end with the statement");
static_assert (! starOnTemporary<TrovalinProcessor>);
static_assert (! constArrowOnTemporary<TrovalinProcessor>);
// The positive counterpart of the three checks above. If `kit` were renamed, those would still
// pass because the expression no longer compiles, but this one would fail.
static_assert (arrowOnNamed<Guard> && arrowOnNamed<const Guard> && arrowOnNamed<ConstGuard>);
static_assert (attachable<TrovalinProcessor>);

// A guard can be neither duplicated nor handed on, so the lock is held for exactly one scope.
// `auto k = p.lockKit()` still compiles because C++17 builds the returned guard directly in `k`.
static_assert (! std::is_copy_constructible_v<Guard> && ! std::is_move_constructible_v<Guard>);
static_assert (! std::is_copy_assignable_v<Guard> && ! std::is_move_assignable_v<Guard>);
static_assert (std::is_same_v<decltype (std::declval<ConstGuard&>().operator->()), const TrovalinProcessor::KitState*>,
               "readers get a const state");
static_assert (std::is_same_v<decltype (std::declval<const Guard&>().operator->()), const TrovalinProcessor::KitState*>,
               "a const guard reads only");
static_assert (std::is_same_v<decltype (std::declval<Guard&>().operator->()), TrovalinProcessor::KitState*>);
static_assert (std::is_same_v<decltype (std::declval<const TrovalinProcessor&>().lockKit()), ConstGuard>);

// Pins the numeric values, so reordering the enumerators or inserting one before the end breaks
// the build.
static_assert ((int) TrovalinProcessor::LearnMode::none == 0 && (int) TrovalinProcessor::LearnMode::cellParam == 1
               && (int) TrovalinProcessor::LearnMode::hostParam == 2 && (int) TrovalinProcessor::LearnMode::keys == 3);
} // namespace

TEST (KitGuard, OperationsThatTakeTheLockRunWhileTheSameThreadHoldsTheGuard)
{
    TrovalinProcessor p;
    // Declared after `p`, so it is destroyed first, while the broadcaster it was given still
    // exists.
    trova::test::ChangeCounter changes (p.broadcaster);
    {
        // The inner block ends the guard before the snapshot is examined below.
        auto k = p.lockKit();
        k->kit.cells[3].name = "Kick";
        k->ui.midiSelect = true;

        p.setCellMute ({ 3 }, true); // takes the lock and publishes, which takes it again
        p.refreshForwarding();
        p.setError ("held");

        EXPECT_TRUE (k->kit.cells[3].mute);
        EXPECT_EQ (p.getCell (3).name, "Kick");
        EXPECT_EQ (k->notice, "held");
        EXPECT_TRUE (ProcessorAccess::forwardNotes (p).load());
        {
            // `p` is not const, so this is a const `Guard` rather than a `ConstGuard`, and its
            // arrow yields a const state.
            const auto inner = p.lockKit(); // nested guards on one thread
            EXPECT_TRUE (inner->kit.cells[3].mute);
        }
    }
    EXPECT_TRUE (trova::test::pendingSnapshot (p)->cells[3].muted);
    // Only a minimum is checked, so the test does not depend on how many notifications the three
    // calls produce.
    EXPECT_GE (changes.take(), 1);
}

TEST (KitGuard, AnotherThreadWaitsForTheGuard)
{
    TrovalinProcessor p;
    std::atomic<bool> done { false };
    // Lives outside the guarded block so that it can be joined after the guard is gone. Joining
    // inside would deadlock: `getCell` waits for the lock that the joining thread holds.
    std::thread other;
    {
        auto k = p.lockKit();
        k->kit.cells[0].name = "set under the guard";
        other = std::thread ([&]
        {
            EXPECT_EQ (p.getCell (0).name, "set under the guard");
            done.store (true);
        });
        // Gives the other thread time to reach `getCell`. A slow start cannot fail the check
        // below, since `done` stays false until the read returns.
        juce::Thread::sleep (50);
        EXPECT_FALSE (done.load()) << "read while the guard was held";
    }
    // Must be reached on every path, because destroying a joinable `std::thread` terminates the
    // program. The checks before it are therefore `EXPECT`, which carries on after a failure.
    other.join();
    EXPECT_TRUE (done.load());
}

TEST (KitGuard, ReadOutsAreTheEnginesAndTheLimiterReadingIsTaken)
{
    TrovalinProcessor p;
    auto& engine = ProcessorAccess::engine (p);
    const auto r = std::as_const (p).readOuts();
    // Comparing addresses shows that `r` refers to the engine's own members and holds no copies.
    EXPECT_EQ (&r.playheads, &engine.playheads);
    EXPECT_EQ (&r.hitCounts, &engine.hitCounts);
    EXPECT_EQ (&r.compGr, &engine.compGr);
    EXPECT_EQ (&r.limiterActive, &engine.limiterActive);
    EXPECT_EQ (&r.masterValues, &engine.masterValues);

    // Stored after `r` was obtained, yet `r` reads 4.5. The first take returns 4.5 and leaves 0,
    // which the second take and `r` then both see.
    engine.limiterGr.store (4.5f);
    EXPECT_FLOAT_EQ (r.limiterGr.load(), 4.5f) << "a plain read leaves it";
    EXPECT_FLOAT_EQ (p.takeLimiterGr(), 4.5f);
    EXPECT_FLOAT_EQ (p.takeLimiterGr(), 0.0f) << "the reading was reset";
    EXPECT_FLOAT_EQ (r.limiterGr.load(), 0.0f);
}

/*
 * Checks what Event does when its list of handlers changes around a Raise, and what Random
 * promises about seeds and ranges. Listener components are registered by object and member
 * function, the event is raised, and their counters show who was called. The events live on the
 * test's stack while the listeners belong to the scene, so an event can outlast a listener it
 * still has registered.
 */
#include "engine/core/Event.h"
#include "tests/common/Probe.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

// Once reads event and Tally writes through tally, so a test must set the matching pointer before
// raising.
struct Listener : Component {
    Event* event = nullptr;
    int calls = 0;
    void Once() {
        ++calls;
        // Changes the handler list from inside the Raise that is walking it.
        event->Remove(this, &Listener::Once);
    }
    void Count() { ++calls; }
    // Counts outside the component, so a call after its memory is gone still shows.
    int* tally = nullptr;
    void Tally() { ++*tally; }
};

TEST(EventTest, HandlerRemovingItselfWhileRaisedDoesNotDisturbTheOthers) {
    TestRuntime t;
    Event e;
    auto& a = t.scene().CreateObject("a").AddComponent<Listener>();
    auto& b = t.scene().CreateObject("b").AddComponent<Listener>();
    a.event = b.event = &e;
    e.Add(&a, &Listener::Once);
    e.Add(&b, &Listener::Count);
    e.Raise();
    e.Raise();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 2);
}

TEST(EventTest, AddedTwiceCalledTwiceAndRemovedOneAtATime) {
    TestRuntime t;
    Event e;
    auto& a = t.scene().CreateObject("a").AddComponent<Listener>();
    e.Add(&a, &Listener::Count);
    e.Add(&a, &Listener::Count);
    e.Raise();
    EXPECT_EQ(a.calls, 2);
    // Takes out one of the two registrations, so the next Raise adds a single call: 2 + 1 = 3.
    e.Remove(&a, &Listener::Count);
    e.Raise();
    EXPECT_EQ(a.calls, 3);
}

TEST(EventTest, HandlerOfADestroyedObjectIsSkippedFromTheDestroyOn) {
    TestRuntime t;
    Event e;
    int goneCalls = 0, keptCalls = 0;
    auto& gone = t.scene().CreateObject("gone").AddComponent<Listener>();
    auto& kept = t.scene().CreateObject("kept").AddComponent<Listener>();
    gone.tally = &goneCalls;
    kept.tally = &keptCalls;
    e.Add(&gone, &Listener::Tally);
    e.Add(&kept, &Listener::Tally);
    t.scene().Destroy(gone.object());
    e.Raise();    // destroyed, its memory not yet reclaimed
    t.Frames(1);  // reclaimed: calling it now would also be a use after free
    e.Raise();
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(keptCalls, 2);
}

TEST(RandomTest, OneSeedGivesOneSequenceAndRangesKeepTheirEnds) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        // Two seeds often agree on a single draw out of three values, so one difference in 100
        // draws is enough.
        differs |= x != c.Range(0, 3);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 3);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);  // empty range
    // Starting crossed over makes the first draw set both. Unlike the integer range, the float
    // range may return its upper end.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float f = a.Range(0.0f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
}

}  // namespace
}  // namespace eng::test

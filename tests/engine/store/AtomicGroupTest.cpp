// AtomicGroup alone, against a store that only records what it is asked to do.

#include <gtest/gtest.h>

#include <stdexcept>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/KeyValueStore.h"

namespace eng {
namespace {

// Writes down each write and group call in order and keeps no values: reads give back the default
// or nothing. The order of the calls is all these tests need to tell a commit from an abandon.
class RecordingStore final : public KeyValueStore {
public:
    int GetInt(std::string_view, int defaultValue) override { return defaultValue; }
    void SetInt(std::string_view key, int) override { calls.push_back("set " + std::string(key)); }
    bool HasKey(std::string_view) override { return false; }
    std::map<std::string, int> All() override { return {}; }

    std::vector<std::string> calls;
    // Makes both ways of ending a group throw, but only after the call has been recorded.
    bool throwOnEnd = false;

protected:
    void BeginGroup() override { calls.push_back("begin"); }
    void CommitGroup() override {
        calls.push_back("commit");
        if (throwOnEnd) throw std::runtime_error("commit failed");
    }
    void AbandonGroup() override {
        calls.push_back("abandon");
        if (throwOnEnd) throw std::runtime_error("abandon failed");
    }
};

using Calls = std::vector<std::string>;

TEST(AtomicGroup, CommitsWhenLeftNormally) {
    RecordingStore store;
    {
        AtomicGroup group(store);
        store.SetInt("a", 1);
    }
    EXPECT_EQ(store.calls, (Calls{"begin", "set a", "commit"}));
}

TEST(AtomicGroup, AbandonsWhenLeftByAnException) {
    RecordingStore store;
    try {
        AtomicGroup group(store);
        throw std::logic_error("boom");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(store.calls, (Calls{"begin", "abandon"}));
}

TEST(AtomicGroup, OnlyTheGroupsTheExceptionLeavesAreAbandoned) {
    RecordingStore store;
    {
        AtomicGroup outer(store);
        // The exception is caught inside the outer group's scope. The inner group is destroyed by
        // unwinding and abandons; the outer one is later left normally and commits.
        try {
            AtomicGroup inner(store);
            throw std::logic_error("boom");
        } catch (const std::logic_error&) {
        }
    }
    EXPECT_EQ(store.calls, (Calls{"begin", "begin", "abandon", "commit"}));
}

TEST(AtomicGroup, GroupOpenedDuringUnwindingCommits) {
    RecordingStore store;
    // Its destructor opens a group while the logic_error is already in flight. That group is
    // itself left normally, so it must commit; asking only whether some exception is active would
    // wrongly abandon it. What counts is whether a new exception has appeared since the group was
    // opened.
    struct SaveOnExit {
        RecordingStore& store;
        ~SaveOnExit() { AtomicGroup group(store); }
    };
    try {
        SaveOnExit save{store};
        throw std::logic_error("boom");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(store.calls, (Calls{"begin", "commit"}));
}

TEST(AtomicGroup, DestructorNeverThrows) {
    RecordingStore store;
    store.throwOnEnd = true;
    EXPECT_NO_THROW({ AtomicGroup group(store); });
    // During unwinding a throwing destructor would be std::terminate; reaching the catch is
    // the test.
    bool caught = false;
    try {
        AtomicGroup group(store);
        throw std::logic_error("boom");
    } catch (const std::logic_error&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    // The list proves that the failing commit and the failing abandon were both attempted, not
    // skipped.
    EXPECT_EQ(store.calls, (Calls{"begin", "commit", "begin", "abandon"}));
}

}  // namespace
}  // namespace eng

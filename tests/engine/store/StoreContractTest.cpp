// The behaviour both stores share (architecture 3.10), run against each: a rule tested with
// MemoryStore must hold the same against the save file.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace eng {
namespace {

// Each maker exposes a default-constructible store member, which the fixture below relies on to
// treat both stores alike.
struct MemoryStoreMaker {
    MemoryStore store;
};

// Member order matters: store is built from dir and log, so both must come before it. Destruction
// runs the other way, so the store is gone before TempDir deletes the directory that holds
// save.db.
struct SqliteStoreMaker {
    test::TempDir dir;
    Log log;
    SqliteStore store{dir.path() / "save.db", log};
};

// GoogleTest builds a new fixture for each test, and with it a new maker, so no test sees keys
// left by another.
template <typename Maker>
class StoreContract : public ::testing::Test {
protected:
    // Returning the interface keeps the test bodies on calls that both stores must answer the same
    // way.
    KeyValueStore& store() { return maker_.store; }

private:
    Maker maker_;
};

struct MakerNames {
    template <typename T>
    static std::string GetName(int) {
        // Any other type falls through to SqliteStore, so a third maker needs its own branch here
        // or its tests run under the wrong name.
        if constexpr (std::is_same_v<T, MemoryStoreMaker>) return "MemoryStore";
        return "SqliteStore";
    }
};

using Makers = ::testing::Types<MemoryStoreMaker, SqliteStoreMaker>;
TYPED_TEST_SUITE(StoreContract, Makers, MakerNames);

// Thrown by tests to leave a group the way game code would when something goes wrong.
struct Oops : std::runtime_error {
    Oops() : std::runtime_error("oops") {}
};

TYPED_TEST(StoreContract, UnsetKeyReadsTheDefault) {
    KeyValueStore& s = this->store();
    EXPECT_EQ(s.GetInt("money", 7), 7);
    // A second default shows that the first read did not store 7.
    EXPECT_EQ(s.GetInt("money", -3), -3);
    EXPECT_FALSE(s.HasKey("money"));
    EXPECT_TRUE(s.All().empty());
}

TYPED_TEST(StoreContract, SetThenGetAndOverwrite) {
    KeyValueStore& s = this->store();
    s.SetInt("money", 120);
    EXPECT_TRUE(s.HasKey("money"));
    EXPECT_EQ(s.GetInt("money", 0), 120);
    s.SetInt("money", -5);
    EXPECT_EQ(s.GetInt("money", 0), -5);
    s.SetInt("zero", 0);
    EXPECT_TRUE(s.HasKey("zero"));
    // A stored 0 is a value, not an absence: the default 9 must not come back.
    EXPECT_EQ(s.GetInt("zero", 9), 0);
    EXPECT_FALSE(s.HasKey("Money"));  // keys are case-sensitive
}

TYPED_TEST(StoreContract, HoldsTheWholeIntRange) {
    KeyValueStore& s = this->store();
    s.SetInt("max", INT_MAX);
    s.SetInt("min", INT_MIN);
    EXPECT_EQ(s.GetInt("max", 0), INT_MAX);
    EXPECT_EQ(s.GetInt("min", 0), INT_MIN);
}

TYPED_TEST(StoreContract, AllListsEveryKey) {
    KeyValueStore& s = this->store();
    s.SetInt("b", 2);
    s.SetInt("a", 1);
    s.SetInt("b", 3);
    const std::map<std::string, int> expected{{"a", 1}, {"b", 3}};
    EXPECT_EQ(s.All(), expected);
}

TYPED_TEST(StoreContract, OddKeysRoundTrip) {
    KeyValueStore& s = this->store();
    // Pasted into SQL text, this key would end the literal and start a new statement; it has to be
    // handled as plain data.
    const std::string sql = "x'); DROP TABLE kv;--";
    const std::string quotes = "it's \"quoted\" `back` [square]";
    s.SetInt(sql, 1);
    s.SetInt(quotes, 2);
    s.SetInt("", 3);
    s.SetInt("Münze €", 4);
    EXPECT_EQ(s.GetInt(sql, 0), 1);
    EXPECT_EQ(s.GetInt(quotes, 0), 2);
    EXPECT_EQ(s.GetInt("", 0), 3);
    EXPECT_TRUE(s.HasKey(""));
    EXPECT_EQ(s.GetInt("Münze €", 0), 4);
    EXPECT_EQ(s.All().size(), 4u);
}

TYPED_TEST(StoreContract, ReadsInsideAGroupSeeItsWrites) {
    KeyValueStore& s = this->store();
    s.SetInt("wallet", 100);
    {
        AtomicGroup group(s);
        s.SetInt("wallet", 60);
        s.SetInt("pad", 40);
        EXPECT_EQ(s.GetInt("wallet", 0), 60);
        EXPECT_TRUE(s.HasKey("pad"));
        // All() has to reflect the open group too, with both the overwritten wallet and the new
        // pad.
        EXPECT_EQ(s.All(), (std::map<std::string, int>{{"pad", 40}, {"wallet", 60}}));
    }
    EXPECT_EQ(s.GetInt("wallet", 0), 60);
    EXPECT_EQ(s.GetInt("pad", 0), 40);
}

TYPED_TEST(StoreContract, InnerGroupJoinsTheOuterAndTheOuterCommitsBoth) {
    KeyValueStore& s = this->store();
    {
        AtomicGroup outer(s);
        s.SetInt("a", 1);
        {
            AtomicGroup inner(s);
            s.SetInt("b", 2);
            EXPECT_EQ(s.GetInt("a", 0), 1);  // the inner group reads the outer's writes
            EXPECT_EQ(s.GetInt("b", 0), 2);
        }
        EXPECT_EQ(s.GetInt("b", 0), 2);  // the inner group's end keeps its writes in the outer
        s.SetInt("c", 3);
    }
    EXPECT_EQ(s.All(), (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TYPED_TEST(StoreContract, GroupLeftByAnExceptionCommitsNothing) {
    KeyValueStore& s = this->store();
    s.SetInt("wallet", 100);
    s.SetInt("pad", 0);
    try {
        // Declared inside the try, so unwinding ends the group before the handler runs and the
        // checks below see the settled store.
        AtomicGroup group(s);
        s.SetInt("wallet", 70);
        s.SetInt("pad", 30);
        s.SetInt("new", 1);
        {
            AtomicGroup inner(s);  // committed into the outer group, so lost with it
            s.SetInt("inner", 5);
        }
        throw Oops();
    } catch (const Oops&) {
    }
    EXPECT_EQ(s.GetInt("wallet", 0), 100);
    // The default of -1 tells a restored 0 from a missing key.
    EXPECT_EQ(s.GetInt("pad", -1), 0);
    EXPECT_FALSE(s.HasKey("new"));
    EXPECT_FALSE(s.HasKey("inner"));
    EXPECT_EQ(s.All(), (std::map<std::string, int>{{"pad", 0}, {"wallet", 100}}));

    // The store is usable after the abandoned group, in and out of groups.
    s.SetInt("after", 1);
    {
        AtomicGroup group(s);
        s.SetInt("grouped", 2);
    }
    EXPECT_EQ(s.GetInt("after", 0), 1);
    EXPECT_EQ(s.GetInt("grouped", 0), 2);
}

TYPED_TEST(StoreContract, AbandonedInnerGroupLeavesTheOuterWritesStanding) {
    KeyValueStore& s = this->store();
    s.SetInt("a", 1);
    {
        AtomicGroup outer(s);
        s.SetInt("a", 10);
        s.SetInt("b", 20);
        // The exception is caught inside the outer group's scope, so the outer group still ends
        // normally and commits.
        try {
            AtomicGroup inner(s);
            // Key a goes 1, 10, 100 across the three levels. Dropping the inner group must bring
            // back the outer's 10, not the 1 from before both groups.
            s.SetInt("a", 100);
            s.SetInt("c", 300);
            throw Oops();
        } catch (const Oops&) {
        }
        EXPECT_EQ(s.GetInt("a", 0), 10);
        EXPECT_EQ(s.GetInt("b", 0), 20);
        EXPECT_FALSE(s.HasKey("c"));
        s.SetInt("d", 40);
    }
    EXPECT_EQ(s.All(), (std::map<std::string, int>{{"a", 10}, {"b", 20}, {"d", 40}}));
}

TYPED_TEST(StoreContract, AbandonedMiddleGroupDropsWhatItsInnerGroupCommittedIntoIt) {
    KeyValueStore& s = this->store();
    {
        AtomicGroup outer(s);
        s.SetInt("outer", 1);
        try {
            AtomicGroup middle(s);
            s.SetInt("middle", 2);
            {
                AtomicGroup inner(s);
                s.SetInt("inner", 3);
            }
            // The inner group has ended normally, so its 3 is visible in middle; the throw then
            // has to drop it together with middle's own write.
            EXPECT_EQ(s.GetInt("inner", 0), 3);
            throw Oops();
        } catch (const Oops&) {
        }
        {
            AtomicGroup sibling(s);  // a later inner group at the same depth is unaffected
            s.SetInt("sibling", 4);
        }
    }
    EXPECT_EQ(s.All(), (std::map<std::string, int>{{"outer", 1}, {"sibling", 4}}));
}

TYPED_TEST(StoreContract, GroupOpenedWhileUnwindingCommits) {
    // A save made in a destructor while an older exception propagates was not "left by an
    // exception": only exceptions thrown after the group began count.
    KeyValueStore& s = this->store();
    struct SaveOnExit {
        KeyValueStore& store;
        // Runs while Oops is in flight, so an exception is already uncaught when the group starts;
        // a plain check for any uncaught exception would wrongly discard the write.
        ~SaveOnExit() {
            AtomicGroup group(store);
            store.SetInt("saved", 1);
        }
    };
    try {
        // Must exist before the throw, since its destructor is what opens the group during
        // unwinding.
        SaveOnExit save{s};
        throw Oops();
    } catch (const Oops&) {
    }
    EXPECT_EQ(s.GetInt("saved", 0), 1);
}

}  // namespace
}  // namespace eng

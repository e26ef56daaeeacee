#include "app/away/TimeAway.h"

#include "app/GameSetup.h"
#include "app/TempFolder.h"
#include "app/sim/Report.h"
#include "engine/core/Log.h"
#include "engine/core/MemoryStore.h"
#include "engine/core/Runtime.h"
#include "engine/store/SqliteStore.h"
#include "game/core/Settings.h"
#include "tests/common/KillMidway.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// [Units: Unix s] The moment every fixture save was last seen; no test reads the wall clock.
constexpr std::int64_t kSeen = 1800000000;
const std::string kLevelFile = std::string(IDLEPARK_SOURCE_DIR) + "/levels/IdleBase.json";

std::map<std::string, int> SaveContents(const fs::path& save) {
    eng::Log log;
    eng::SqliteStore store(save, log);
    return store.All();
}

// The shipped park with every pad bought, last seen at kSeen: the hired hosts and workers are
// what runs while the player is away.
class TimeAwayPark : public ::testing::Test {
protected:
    void SetUp() override {
        save_ = folder_.path() / "save.db";
        game::test::OpenEveryPadInSave(save_.string(), kLevelFile);
        Write(kLastSeenKey, static_cast<int>(kSeen));
    }

    void Write(const std::string& key, int value) {
        eng::Log log;
        eng::SqliteStore store(save_, log);
        store.SetInt(key, value);
    }

    fs::path CopyOfSave(const std::string& name) const {
        const fs::path copy = folder_.path() / name;
        fs::copy_file(save_, copy);
        return copy;
    }

    static std::unique_ptr<eng::Runtime> Start(const fs::path& save) {
        GameOptions options;
        options.level = "IdleBase";
        options.savePath = save.string();
        options.cacheDir = fs::path();
        return CreateGame(options);
    }

    // One start at the clock's `now`, the way the game starts: plan from the save, play it.
    static AwaySummary StartAt(const fs::path& save, std::int64_t now, std::string* checksum = nullptr) {
        auto runtime = Start(save);
        const AwaySummary summary = PlayTimeAway(*runtime, PlanTimeAway(runtime->store(), now));
        if (checksum) *checksum = SceneChecksum(*runtime);
        return summary;
    }

    TempFolder folder_{"idlepark-away-test"};
    fs::path save_;
};

TEST_F(TimeAwayPark, SummaryMoneyIsWhatThePilesGained) {
    const std::map<std::string, int> before = SaveContents(save_);
    const AwaySummary summary = StartAt(save_, kSeen + 120);
    const std::map<std::string, int> after = SaveContents(save_);

    EXPECT_DOUBLE_EQ(summary.played, 120);
    EXPECT_GT(summary.visitors, 0);
    ASSERT_GT(summary.moneyPaid, 0) << "the hired hosts earn while the player is away";
    long long gained = 0, listed = 0;
    for (const AwaySummary::Pile& pile : summary.piles) {
        const std::string key = std::to_string(pile.id);
        const int was = before.count(key) ? before.at(key) : 0;
        ASSERT_TRUE(after.count(key)) << pile.name;
        EXPECT_EQ(after.at(key) - was, pile.paid) << pile.name;
        EXPECT_FALSE(pile.name.empty());
        listed += pile.paid;
    }
    // Every pile of the park, listed or not: nothing gained outside the summary.
    for (const auto& [key, value] : after) {
        if (key.find_first_not_of("0123456789") != std::string::npos) continue;
        const int was = before.count(key) ? before.at(key) : 0;
        if (value > was) gained += value - was;
    }
    EXPECT_EQ(listed, summary.moneyPaid);
    EXPECT_EQ(gained, summary.moneyPaid);
    EXPECT_EQ(after.at(kLastSeenKey), kSeen + 120);
}

// Without the workers nobody stocks the stands (they start every run with the level's stock,
// none): the summary says so, while the hosts still earn.
TEST_F(TimeAwayPark, StandsNobodyStocksAreSaidToBeOutOfStock) {
    constexpr int kWorkerPads[] = {2950, 2960};
    fs::remove(save_);
    game::test::OpenEveryPadInSave(save_.string(), kLevelFile, {kWorkerPads[0], kWorkerPads[1]});
    Write(kLastSeenKey, static_cast<int>(kSeen));
    const AwaySummary summary = StartAt(save_, kSeen + 30);
    EXPECT_EQ(summary.ranEmpty, (std::vector<std::string>{"Hot dog stand", "Ice cream stand"}));
    EXPECT_GT(summary.moneyPaid, 0);
}

TEST_F(TimeAwayPark, TheSameSaveAndClockGiveTheSameRunTwice) {
    const fs::path first = CopyOfSave("first.db"), second = CopyOfSave("second.db");
    std::string sumA, sumB;
    const AwaySummary a = StartAt(first, kSeen + 90, &sumA);
    const AwaySummary b = StartAt(second, kSeen + 90, &sumB);
    EXPECT_EQ(AwaySummaryJson(a), AwaySummaryJson(b));
    EXPECT_EQ(sumA, sumB);
    EXPECT_EQ(SaveContents(first), SaveContents(second));
    EXPECT_GT(a.moneyPaid, 0);
}

TEST_F(TimeAwayPark, AKillDuringTheRunLeavesTheSaveAsItWasAndTheNextStartPlaysTheSameTime) {
    const fs::path untouched = CopyOfSave("untouched.db");
    const std::map<std::string, int> before = SaveContents(save_);
    const eng::test::KilledRun run = eng::test::KillMidway(
        [this](int readyFd) {
            auto runtime = Start(save_);
            bool told = false;
            PlayTimeAway(*runtime, PlanTimeAway(runtime->store(), kSeen + 100000), [&](double played) {
                // Well into the run, with payments made: the kill lands in the middle of it.
                if (!told && played >= 10) {
                    told = write(readyFd, "x", 1) == 1;
                }
                return true;
            });
        },
        std::chrono::milliseconds(300));
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.killed) << "the run ended before the kill";
    EXPECT_EQ(SaveContents(save_), before);

    // Capped to a short time, so the comparison is quick; the same cap for both.
    Write(kAwayCapKey, 60);
    {
        eng::Log log;
        eng::SqliteStore store(untouched, log);
        store.SetInt(kAwayCapKey, 60);
    }
    std::string afterKill, clean;
    const AwaySummary a = StartAt(save_, kSeen + 100000, &afterKill);
    const AwaySummary b = StartAt(untouched, kSeen + 100000, &clean);
    EXPECT_DOUBLE_EQ(a.played, 60);
    EXPECT_EQ(AwaySummaryJson(a), AwaySummaryJson(b));
    EXPECT_EQ(afterKill, clean);
}

// What a start plays for the saved moment, the clock and the switch: nothing unless the clock
// went forward from a moment the save holds, never more than the cap, and the new moment is
// saved in every case.
TEST_F(TimeAwayPark, PlaysTheTimeSinceTheSavedMomentWithinTheCap) {
    struct Case {
        const char* what;
        bool hasMoment;
        std::int64_t now;
        int switchValue;
        double played;
    };
    constexpr int kCap = 20;
    // Ten years on is still within a 32-bit moment.
    constexpr std::int64_t kYears = 10LL * 365 * 24 * 60 * 60;
    const Case cases[] = {
        {"the clock went forward", true, kSeen + 12, 1, 12},
        {"the clock was set back", true, kSeen - 3600, 1, 0},
        {"years later, capped", true, kSeen + kYears, 1, kCap},
        {"a save from before time away", false, kSeen + 600, 1, 0},
        {"the switch is off", true, kSeen + 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path save = CopyOfSave(std::string("case-") + std::to_string(&c - cases) + ".db");
        // The store cannot remove a key: a save from before is one made without the moment.
        if (!c.hasMoment) {
            fs::remove(save);
            game::test::OpenEveryPadInSave(save.string(), kLevelFile);
        }
        {
            eng::Log log;
            eng::SqliteStore store(save, log);
            eng::AtomicGroup group(store);
            store.SetInt(kAwayCapKey, kCap);
            store.SetInt(game::Settings::kAwayKey, c.switchValue);
        }
        const std::map<std::string, int> before = SaveContents(save);
        const AwaySummary summary = StartAt(save, c.now);
        EXPECT_DOUBLE_EQ(summary.played, c.played);
        const std::map<std::string, int> after = SaveContents(save);
        EXPECT_EQ(after.at(kLastSeenKey), static_cast<int>(c.now));
        if (c.played == 0) {
            // Nothing played, nothing but the moment changed.
            std::map<std::string, int> rest = after;
            rest.erase(kLastSeenKey);
            std::map<std::string, int> was = before;
            was.erase(kLastSeenKey);
            EXPECT_EQ(rest, was);
        }
    }
}

TEST(TimeAwayPlan, NeverPlaysMoreThanTheCapOrLessThanNothing) {
    eng::MemoryStore store;
    store.SetInt(kLastSeenKey, static_cast<int>(kSeen));
    EXPECT_DOUBLE_EQ(PlanTimeAway(store, kSeen + 10LL * 365 * 86400).seconds, kDefaultAwayCapSeconds);
    EXPECT_TRUE(PlanTimeAway(store, kSeen - 1).clockBack());
    store.SetInt(kAwayCapKey, -5);
    EXPECT_DOUBLE_EQ(PlanTimeAway(store, kSeen + 100).seconds, 0);
    store.SetInt(kAwayCapKey, kAwayCapLimit + 1);
    EXPECT_DOUBLE_EQ(PlanTimeAway(store, kSeen + kAwayCapLimit + 100).seconds, kAwayCapLimit);
    EXPECT_EQ(PlanTimeAway(store, kSeen + 5).seed, PlanTimeAway(store, kSeen + 500).seed);
}

TEST(TimeAwayDuration, ReadsAsThePlayerSaysIt) {
    EXPECT_EQ(AwayDuration(4320), "1 h 12 min");
    EXPECT_EQ(AwayDuration(7200), "2 h 0 min");
    EXPECT_EQ(AwayDuration(300), "5 min");
    EXPECT_EQ(AwayDuration(40), "40 s");
}

// The stamp costs no commit of its own while the park commits anyway, and is on disk after
// Flush however it was written.
TEST(LastSeenStamp, IsOnDiskAfterFlush) {
    TempFolder folder("idlepark-stamp-test");
    const fs::path save = folder.path() / "save.db";
    std::int64_t now = kSeen;
    {
        eng::Log log;
        eng::SqliteStore store(save, log);
        LastSeenStamp stamp(store, [&now] { return now; });
        stamp.Tick();
        now += 3;
        stamp.Tick();
        EXPECT_EQ(store.GetInt(kLastSeenKey, 0), kSeen + 3);
        store.SetInt("money", 5);  // a payment's commit carries the stamp with it
    }
    EXPECT_EQ(SaveContents(save).at(kLastSeenKey), kSeen + 3);
    {
        eng::Log log;
        eng::SqliteStore store(save, log);
        LastSeenStamp stamp(store, [&now] { return now; });
        now += 4;
        stamp.Tick();
        now += 1;
        stamp.Tick();
        stamp.Flush();
    }
    EXPECT_EQ(SaveContents(save).at(kLastSeenKey), kSeen + 8);
}

}  // namespace
}  // namespace app

#include "engine/core/Random.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "tests/common/KillMidway.h"
#include "tests/common/PowerCutStore.h"
#include "tests/common/SlowDiskStore.h"
#include "tests/game/progression/MoneyLevel.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <thread>

namespace game {
namespace {

using namespace test;
using test::money::kPileA;
using test::money::kPileB;
using eng::test::PowerCutStore;
using eng::test::SlowDiskStore;

// [Units: money] The wallet starts close to the limit, so the script also makes a collection
// that the wallet can take only part of.
constexpr int kStartWallet = INT_MAX - 100;

std::vector<json> Park() { return {Pool(), PlayerBody(kStartWallet), Pile(kPileA, 0, 20), Pile(kPileB, 10, 5)}; }

long long SavedTotal(eng::KeyValueStore& s) {
    return static_cast<long long>(s.GetInt(Player::kMoneyKey, kStartWallet)) + s.GetInt("2000", 0) + s.GetInt("2100", 0);
}

// Payments and collections, each one step of the script; a collection moves money, a payment adds it.
std::vector<std::function<void(MoneyRun&)>> Script() {
    auto pay = [](int pile, int amount) { return [=](MoneyRun& r) { r.PileAt(pile).IncreaseMoney(amount); r.t.Frames(1); }; };
    auto collect = [](int pile) { return [=](MoneyRun& r) { r.EnterPile(pile); r.Steps(3); }; };
    return {
        pay(kPileA, 7),  pay(kPileB, 12), pay(kPileA, 30), collect(kPileA),
        pay(kPileA, 5),  [](MoneyRun& r) { r.Steps(2); },  collect(kPileB),   pay(kPileB, 3),
        [](MoneyRun& r) { r.MovePlayer(kAway); r.Steps(2); },
        pay(kPileA, 100), pay(kPileB, 1), collect(kPileA),  // the wallet takes 43 of 100
        collect(kPileB),                                    // a full wallet takes nothing
    };
}

// The restarted game's view: the wallet and every pile as loaded from the surviving save.
long long ReopenedTotal(eng::KeyValueStore& survivor) {
    MoneyRun next(3, Reopened(survivor));
    next.Load(Park());
    next.t.Frames(1);
    return static_cast<long long>(next.Wallet().money) + next.PileAt(kPileA).moneyValue + next.PileAt(kPileB).moneyValue;
}

TEST(MoneyStoreFaultTest, APowerCutAtAnyWriteLeavesTheMoneyOfBeforeOrAfterTheStep) {
    const auto script = Script();
    // The uncut run gives the total before and after every step, and the number of writes.
    std::vector<long long> totals;
    long writes = 0;
    {
        MoneyRun run;
        auto owned = std::make_unique<PowerCutStore>(std::numeric_limits<long>::max());
        PowerCutStore& store = *owned;
        run.t.runtime.SetStore(std::move(owned));
        run.Load(Park());
        run.t.Frames(1);
        totals.push_back(SavedTotal(store.durable));
        for (auto& step : script) {
            step(run);
            totals.push_back(SavedTotal(store.durable));
        }
        writes = store.writes();
        // The script did what it says: money came in, the last collections hit the limit.
        ASSERT_EQ(run.Wallet().money, INT_MAX);
        ASSERT_EQ(run.PileAt(kPileA).moneyValue, 57);
        ASSERT_EQ(run.PileAt(kPileB).moneyValue, 1);
        ASSERT_EQ(totals.back(), static_cast<long long>(kStartWallet) + 158);
    }
    ASSERT_GT(writes, 10);

    for (long cutAt = 1; cutAt <= writes + 1; ++cutAt) {
        SCOPED_TRACE("power cut at write " + std::to_string(cutAt));
        MoneyRun run;
        auto owned = std::make_unique<PowerCutStore>(cutAt);
        PowerCutStore& store = *owned;
        run.t.runtime.SetStore(std::move(owned));
        run.Load(Park());
        run.t.Frames(1);
        std::size_t step = 0;
        for (; step < script.size() && !store.cut(); ++step) script[step](run);
        const long long total = ReopenedTotal(store.durable);
        if (!store.cut()) {
            EXPECT_EQ(total, totals.back());
            continue;
        }
        // The cut came during step `step - 1`: its money is all there or not at all.
        const long long before = totals[step - 1], after = totals[step];
        EXPECT_TRUE(total == before || total == after) << "reopened " << total << ", before " << before << ", after " << after;
    }
}

// The same promise from the real save file, with the process killed outright.
class MoneyKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "idlepark-money-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir / "save.db";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::vector<json> KillPark() { return {Pool(), PlayerBody(), Pile(kPileA, 0, 20), Pile(kPileB, 10, 5)}; }

    // Opens the save in a fresh runtime and loads the park.
    std::unique_ptr<MoneyRun> Open(bool slowDisk = false) {
        auto run = std::make_unique<MoneyRun>();
        auto disk = std::make_unique<eng::SqliteStore>(path, run->t.runtime.log());
        if (slowDisk)
            run->t.runtime.SetStore(std::make_unique<SlowDiskStore>(std::move(disk)));
        else
            run->t.runtime.SetStore(std::move(disk));
        run->Load(KillPark());
        run->t.Frames(1);
        return run;
    }

    // The child: collects both piles, puts the wallet back into them in one transfer, and
    // again, until killed. Only money that was already saved moves, so the total never changes.
    [[noreturn]] void ChildLoop(int readyFd) {
        auto run = Open(true);
        bool told = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            run->EnterPile(kPileA);
            run->Steps(3);
            run->EnterPile(kPileB);
            run->Steps(3);
            if (!told) {
                const char ready = 1;
                if (write(readyFd, &ready, 1) != 1) _exit(3);
                told = true;
            }
            run->MovePlayer(kAway);
            run->Steps(2);
            Player& wallet = run->Wallet();
            const int back = wallet.money;
            eng::AtomicGroup transfer(run->t.runtime.store());
            wallet.ModifyMoney(-back);
            run->PileAt(kPileA).IncreaseMoney(back - back / 3);
            run->PileAt(kPileB).IncreaseMoney(back / 3);
        }
        _exit(0);
    }

    std::filesystem::path dir, path;
};

TEST_F(MoneyKillTest, KillingTheGameDuringCollectionsNeverMakesOrLosesMoney) {
    constexpr long long kTotal = 1250;
    {
        auto run = Open();
        run->PileAt(kPileA).IncreaseMoney(1000);
        run->PileAt(kPileB).IncreaseMoney(250);
    }
    eng::Random delays(20240611);
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // [Units: ms] Long enough for a few loops, short enough to land inside one.
        const eng::test::KilledRun run =
            eng::test::KillMidway([this](int readyFd) { ChildLoop(readyFd); }, std::chrono::milliseconds(delays.Range(1, 80)));
        ASSERT_TRUE(run.started) << "the child stopped before its first collection";
        ASSERT_TRUE(run.killed) << "the child ended on its own";

        auto reopened = Open();
        EXPECT_FALSE(reopened->t.log().Contains("corrupt")) << "the save was moved aside";
        EXPECT_TRUE(reopened->t.runtime.store().HasKey(Player::kMoneyKey));
        const long long total = static_cast<long long>(reopened->Wallet().money) +
                                reopened->PileAt(kPileA).moneyValue + reopened->PileAt(kPileB).moneyValue;
        EXPECT_EQ(total, kTotal) << "wallet " << reopened->Wallet().money << ", piles "
                                 << reopened->PileAt(kPileA).moneyValue << " and " << reopened->PileAt(kPileB).moneyValue;
    }
}

}  // namespace
}  // namespace game

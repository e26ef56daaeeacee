#include "engine/core/Random.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "game/core/ParkStats.h"
#include "tests/common/FailingVfs.h"
#include "tests/common/KillMidway.h"
#include "tests/common/PowerCutStore.h"
#include "tests/common/SlowDiskStore.h"
#include "tests/engine/store/StoreTestSupport.h"
#include "tests/game/progression/MoneyLevel.h"

#include <gtest/gtest.h>

#include <optional>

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

// The real save file on a disk that fails one write transaction of the script, each in turn,
// while the game plays on. Whenever a commit succeeds, the disk holds the wallet and piles the
// game holds, and their sum is the starting money plus every payment so far; the failed
// transaction leaves the disk exactly as the last successful commit left it.
class FailedSaveRun {
public:
    explicit FailedSaveRun(int failAt) {
        auto store = std::make_unique<eng::SqliteStore>(dir_.path() / "save.db", run.t.runtime.log(),
                                                        eng::SqliteStore::kDefaultBusyTimeout, eng::test::FailingVfs::kName);
        store_ = store.get();
        run.t.runtime.SetStore(std::move(store));
        disk_.emplace(dir_.path() / "save.db");
        run.Load(Park());
        run.t.Frames(1);
        startMoney_ = MemoryTotal() - ParkStats::Of(run.t.runtime).moneyPaid();
        lastDisk_ = DiskRows();
        vfs.FailTransaction(failAt);
        vfs.onTransactionEnd = [this](bool failed) { Check(failed); };
    }
    ~FailedSaveRun() { vfs.onTransactionEnd = nullptr; }

    long long MemoryTotal() {
        return static_cast<long long>(run.Wallet().money) + run.PileAt(kPileA).moneyValue + run.PileAt(kPileB).moneyValue;
    }
    long long DiskTotal() {
        // A wallet never saved is the level's: the save holds only what changed.
        return std::stoll(disk_->Text("SELECT coalesce((SELECT value FROM kv WHERE key = 'money'), " +
                                      std::to_string(kStartWallet) +
                                      ") + CAST(total(value) AS INTEGER) FROM kv WHERE key IN ('2000', '2100')"));
    }
    std::string DiskRows() { return disk_->Text("SELECT group_concat(key || '=' || value, ',') FROM (SELECT * FROM kv ORDER BY key)"); }
    int StoreLines(const std::string& text) {
        int n = 0;
        for (const auto& e : run.t.log().entries()) n += e.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    eng::test::FailingVfs vfs;  // before the store, which uses it until its end
    MoneyRun run;
    eng::SqliteStore* store_ = nullptr;
    int failedChecks = 0;

private:
    void Check(bool failed) {
        const std::string rows = DiskRows();
        if (failed) {
            ++failedChecks;
            EXPECT_EQ(rows, lastDisk_) << "the failed transaction changed the disk";
            return;
        }
        EXPECT_EQ(DiskTotal(), MemoryTotal()) << rows;
        EXPECT_EQ(MemoryTotal() - ParkStats::Of(run.t.runtime).moneyPaid(), startMoney_);
        lastDisk_ = rows;
    }

    eng::test::TempDir dir_;
    std::optional<eng::test::RawDb> disk_;
    long long startMoney_ = 0;
    std::string lastDisk_;
};

TEST(MoneyStoreFaultTest, AFailedSaveKeepsTheLastCommitOnDiskAndTheNextCommitCatchesUp) {
    const auto script = Script();
    int transactions = 0;
    {
        FailedSaveRun counting(0);
        const int before = counting.vfs.transactions();
        for (auto& step : script) step(counting.run);
        transactions = counting.vfs.transactions() - before;
    }
    ASSERT_GT(transactions, 10);
    for (int failAt = 1; failAt <= transactions; ++failAt) {
        SCOPED_TRACE("failed transaction " + std::to_string(failAt));
        FailedSaveRun r(failAt);
        for (auto& step : script) step(r.run);
        // The script ends on a collection the full wallet cannot take, which writes nothing:
        // the last payment is what puts the game's state back on the disk.
        r.run.PileAt(kPileB).IncreaseMoney(1);
        EXPECT_EQ(r.failedChecks, 1);
        EXPECT_FALSE(r.store_->failing());
        EXPECT_EQ(r.DiskTotal(), r.MemoryTotal());
        EXPECT_EQ(r.MemoryTotal(), static_cast<long long>(kStartWallet) + 159);
        // Told once that saving failed, once that it works again.
        EXPECT_EQ(r.StoreLines("failed"), 1);
        EXPECT_EQ(r.StoreLines("saving works again"), 1);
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

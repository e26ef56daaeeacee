// A payment step on a price pad is one save: a power cut or a kill at any moment leaves the
// wallet and the pads' paid parts as they were before the step or after it, and a pad is open
// exactly when what its opening writes is saved too.

#include "engine/core/Random.h"
#include "engine/store/SqliteStore.h"
#include "tests/common/PadPark.h"
#include "tests/common/KillMidway.h"
#include "tests/common/PowerCutStore.h"
#include "tests/common/SlowDiskStore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>

namespace game {
namespace {

using namespace test;
using eng::test::PowerCutStore;
using eng::test::SlowDiskStore;

constexpr int kPadA = 2000, kPadB = 2010;
// The key a purchase's follow-up writes when the pad opens, as the first-play tutorial does.
constexpr const char* kFollowUpKey = "HostTutorial";

// Stands in for whatever listens for a pad opening and saves that it happened.
struct FollowUp {
    eng::Runtime* runtime = nullptr;
    void Saved() { runtime->store().SetInt(kFollowUpKey, 1); }
};

// The saved state the way the next start of the game reads it.
struct SavedPark {
    long long wallet, paidA, paidB;
    bool openB, followUp;
    long long Total() const { return wallet + paidA + paidB; }
};

class PadFaultRun : public PadRun {
public:
    PadFaultRun(std::unique_ptr<eng::KeyValueStore> store, int wallet, int priceA, int priceB)
        : PadRun(std::move(store)), priceA_(priceA), priceB_(priceB) {
        navigation = false;
        Load(wallet, {Pad(kPadA, 5, priceA, true), Pad(kPadB, -5, priceB)});
        followUp_.runtime = &t.runtime;
        PadAt(kPadB).OnOpenArea.Add(&followUp_, &FollowUp::Saved);
        t.Frames(1);
    }
    SavedPark Reopen(eng::KeyValueStore& survivor, int wallet) {
        PadRun next(ReopenedPads(survivor));
        next.navigation = false;
        next.Load(wallet, {Pad(kPadA, 5, priceA_, true), Pad(kPadB, -5, priceB_)});
        next.t.Frames(1);
        return {next.Wallet().money, priceA_ - next.PadAt(kPadA).currentPrice, priceB_ - next.PadAt(kPadB).currentPrice,
                !next.Obj(kPadB).activeSelf(), next.t.runtime.store().GetInt(kFollowUpKey, 0) == 1};
    }

private:
    int priceA_, priceB_;
    FollowUp followUp_;
};

// [Units: money] Enough to pay B off and part of A, so the script opens one pad and not the other.
constexpr int kWallet = 100, kPriceA = 300, kPriceB = 20;

// One physics step each, in order: part of A, B from start to opening, A until the wallet is empty.
std::vector<std::function<void(PadFaultRun&)>> Script() {
    std::vector<std::function<void(PadFaultRun&)>> steps;
    auto stand = [](int pad) { return [=](PadFaultRun& r) { r.StandOn(pad); }; };
    auto stay = [](PadFaultRun& r) { r.Steps(1); };
    steps.push_back(stand(kPadA));
    for (int i = 0; i < 5; ++i) steps.push_back(stay);
    steps.push_back(stand(kPadB));
    for (int i = 0; i < 21; ++i) steps.push_back(stay);
    steps.push_back(stand(kPadA));
    for (int i = 0; i < 4; ++i) steps.push_back(stay);
    return steps;
}

TEST(OpenAreaStoreFaultTest, APowerCutAtAnyWriteLeavesEachPaymentStepWholeOrNotAtAll) {
    const auto script = Script();
    std::vector<long long> totals;
    long writes = 0;
    {
        auto owned = std::make_unique<PowerCutStore>(std::numeric_limits<long>::max());
        PowerCutStore& store = *owned;
        PadFaultRun run(std::move(owned), kWallet, kPriceA, kPriceB);
        const auto total = [&] { return run.Reopen(store.durable, kWallet).Total(); };
        totals.push_back(total());
        for (auto& step : script) {
            step(run);
            totals.push_back(total());
        }
        writes = store.writes();
        // The script did what it says: B opened and its follow-up was saved, A is part paid.
        ASSERT_FALSE(run.Obj(kPadB).activeSelf());
        ASSERT_TRUE(run.Obj(kPadA).activeSelf());
        ASSERT_EQ(run.Wallet().money, 0);
        ASSERT_EQ(store.durable.GetInt(kFollowUpKey, 0), 1);
    }
    ASSERT_GT(writes, 20);

    for (long cutAt = 1; cutAt <= writes + 1; ++cutAt) {
        SCOPED_TRACE("power cut at write " + std::to_string(cutAt));
        auto owned = std::make_unique<PowerCutStore>(cutAt);
        PowerCutStore& store = *owned;
        PadFaultRun run(std::move(owned), kWallet, kPriceA, kPriceB);
        // A cut already during the start (the first showing's write) counts as before step 0.
        std::size_t step = 0;
        for (; step < script.size() && !store.cut(); ++step) script[step](run);
        const SavedPark saved = run.Reopen(store.durable, kWallet);
        EXPECT_EQ(saved.openB, saved.followUp) << "pad open " << saved.openB << ", follow-up saved " << saved.followUp;
        const std::size_t last = store.cut() && step > 0 ? step - 1 : step;
        const long long before = totals[last], after = totals[std::min(last + 1, totals.size() - 1)];
        EXPECT_TRUE(saved.Total() == before || saved.Total() == after)
            << "reopened " << saved.Total() << ", before " << before << ", after " << after;
        // Money is only moved, never made or lost, so every state reopens to the same total.
        EXPECT_EQ(saved.Total(), kWallet);
    }
}

// The same promise from the real save file, with the process killed outright mid-payment.
class OpenAreaKillTest : public ::testing::Test {
protected:
    // [Units: money] Pads that take many steps, so a kill lands in the middle of paying.
    static constexpr int kKillWallet = 2000000, kKillPriceA = 900000, kKillPriceB = 600000;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "idlepark-pads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir / "save.db";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<PadFaultRun> Open(bool slowDisk) {
        std::unique_ptr<eng::KeyValueStore> disk = std::make_unique<eng::SqliteStore>(path, storeLog);
        if (slowDisk) disk = std::make_unique<SlowDiskStore>(std::move(disk));
        return std::make_unique<PadFaultRun>(std::move(disk), kKillWallet, kKillPriceA, kKillPriceB);
    }

    // The child pays B off and then A, step by step, until it is killed.
    [[noreturn]] void ChildLoop(int readyFd) {
        auto run = Open(true);
        run->StandOn(kPadB);
        const char ready = 1;
        if (write(readyFd, &ready, 1) != 1) _exit(3);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (!run->Obj(kPadB).activeSelf() && run->Obj(kPadA).activeSelf()) run->StandOn(kPadA);
            run->Steps(1);
        }
        _exit(0);
    }

    std::filesystem::path dir, path;
    eng::Log storeLog;  // outlives every store the test opens
};

TEST_F(OpenAreaKillTest, KillingTheGameWhilePayingNeverMakesOrLosesMoneyNorHalfOpensAPad) {
    eng::Random delays(20261225);
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // [Units: ms] Long enough for a few steps, short enough to land inside one.
        const eng::test::KilledRun run =
            eng::test::KillMidway([this](int readyFd) { ChildLoop(readyFd); }, std::chrono::milliseconds(delays.Range(1, 60)));
        ASSERT_TRUE(run.started) << "the child stopped before it stood on a pad";
        ASSERT_TRUE(run.killed) << "the child ended on its own";

        eng::SqliteStore disk(path, storeLog);
        EXPECT_FALSE(storeLog.Contains("corrupt")) << "the save was moved aside";
        const long long wallet = disk.GetInt(Player::kMoneyKey, kKillWallet);
        const long long paidA = kKillPriceA - disk.GetInt(std::to_string(kPadA), kKillPriceA);
        const long long paidB = kKillPriceB - disk.GetInt(std::to_string(kPadB), kKillPriceB);
        EXPECT_EQ(wallet + paidA + paidB, kKillWallet) << "wallet " << wallet << ", paid " << paidA << " and " << paidB;
        EXPECT_EQ(paidB == kKillPriceB, disk.GetInt(kFollowUpKey, 0) == 1) << "paid " << paidB;
    }
}

}  // namespace
}  // namespace game

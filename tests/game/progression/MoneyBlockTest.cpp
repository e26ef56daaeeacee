#include "engine/audio/AudioDevice.h"
#include "engine/level/LevelError.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "tests/game/progression/MoneyLevel.h"

#include <gtest/gtest.h>

#include <climits>

namespace game {
namespace {

using namespace test;
using test::money::kPileA;
using test::money::kPileB;

class MoneyBlockTest : public ::testing::Test, protected MoneyRun {
protected:
    void LoadPark(int pileValue, int wallet = 0, int objects = 20, eng::Vec3 player = kAway) {
        Load({Pool(), PlayerBody(wallet, player), Pile(kPileA, 0, objects, pileValue)});
        t.Frames(1);
    }
    MoneyBlock& A() { return PileAt(kPileA); }
    // INT_MIN marks a missing entry, so a pile that was not saved cannot pass for one saved as 0.
    int Saved(int id) { return t.runtime.store().GetInt(std::to_string(id), INT_MIN); }
    int CollectCues() {
        int n = 0;
        if (auto* device = eng::NullAudioDevice::Find(t.runtime))
            for (const auto& s : device->oneShots()) n += s.clip == "collectMoney" ? 1 : 0;
        return n;
    }
};

TEST_F(MoneyBlockTest, VisibleObjectsFollowTheAmountAndNeverOutnumberTheObjects) {
    // The expected count is a fifth of the amount, rounded down, but at least 1 for an amount
    // other than 0 and at most the number of objects: 99 gives 19, 4 gives 0 raised to 1, -50
    // gives 1, and 1000 with 3 objects gives 3.
    struct Case {
        int amount, objects, visible;
    } cases[] = {{0, 20, 0},   {4, 20, 1},    {5, 20, 1},     {10, 20, 2}, {99, 20, 19},
                 {100, 20, 20}, {1000, 20, 20}, {-3, 20, 1},  {-50, 20, 1}, {1000, 3, 3}, {4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("amount " + std::to_string(c.amount) + " with " + std::to_string(c.objects) + " objects");
        // Loaded from level data and reached by payments, the rule is the same.
        MoneyRun loaded;
        loaded.Load({Pool(), PlayerBody(), Pile(kPileA, 0, c.objects, c.amount)});
        loaded.t.Frames(1);
        EXPECT_EQ(loaded.VisibleMoney(kPileA), c.visible);

        MoneyRun paid;
        paid.Load({Pool(), PlayerBody(), Pile(kPileA, 0, c.objects)});
        paid.t.Frames(1);
        paid.PileAt(kPileA).IncreaseMoney(c.amount);
        EXPECT_EQ(paid.VisibleMoney(kPileA), c.visible);
        // The first v are the ones shown, in list order.
        for (int i = 0; i < c.objects; ++i)
            EXPECT_EQ(paid.PileAt(kPileA).moneys[i]->activeSelf(), i < c.visible) << "object " << i;
    }
}

TEST_F(MoneyBlockTest, APaymentIsSavedUnderThePilesIdAndComesBackAfterARestart) {
    LoadPark(0);
    A().IncreaseMoney(37);
    A().IncreaseMoney(5);
    EXPECT_EQ(A().saveString, "2000");
    EXPECT_EQ(Saved(kPileA), 42);

    // The level still says 0; the save wins. Then the player collects what was saved.
    MoneyRun next(7, Reopened(t.runtime.store()));
    next.Load({Pool(), PlayerBody(), Pile(kPileA, 0, 20, 0)});
    next.t.Frames(1);
    EXPECT_EQ(next.PileAt(kPileA).moneyValue, 42);
    EXPECT_EQ(next.VisibleMoney(kPileA), 8);
    next.EnterPile(kPileA);
    // One step reports the entry, the next collects; the third is spare.
    next.Steps(3);
    EXPECT_EQ(next.Wallet().money, 42);
    EXPECT_EQ(next.PileAt(kPileA).moneyValue, 0);
    EXPECT_EQ(next.t.runtime.store().GetInt("2000", -1), 0);
    EXPECT_EQ(next.t.runtime.store().GetInt("money", -1), 42);
}

TEST_F(MoneyBlockTest, APaymentBeforeThePilesFirstFrameAddsToTheSavedAmount) {
    auto store = std::make_unique<eng::MemoryStore>();
    store->SetInt("2000", 30);
    MoneyRun run(7, std::move(store));
    run.Load({Pool(), PlayerBody(), Pile(kPileA, 0, 20)});
    // The pile has not read its save yet. Its first frame has to add the saved 30 to these 10 and
    // store 40; taking the save as it is would lose the payment.
    run.PileAt(kPileA).IncreaseMoney(10);  // an earning place that ran first
    run.t.Frames(1);
    EXPECT_EQ(run.PileAt(kPileA).moneyValue, 40);
    EXPECT_EQ(run.t.runtime.store().GetInt("2000", -1), 40);
}

TEST_F(MoneyBlockTest, CollectionComesOneStepAfterEnteringAndPaysTheWholeAmount) {
    LoadPark(1000, 15);
    EnterPile(kPileA);
    Steps(1);  // the step that moves the body in reports the entry
    EXPECT_EQ(Wallet().money, 15);
    EXPECT_EQ(A().moneyValue, 1000);
    Steps(1);  // the first stay collects
    EXPECT_EQ(Wallet().money, 1015);
    EXPECT_EQ(A().moneyValue, 0);
    EXPECT_EQ(VisibleMoney(kPileA), 0);
    // Pieces follow the same rule as visible objects, applied to the amount taken: 1000 gives all
    // 20.
    EXPECT_EQ(FlyingPieces(), 20);
    EXPECT_EQ(Saved(kPileA), 0);
    EXPECT_EQ(t.runtime.store().GetInt("money", -1), 1015);
    EXPECT_EQ(CollectCues(), 1);
    // Every piece starts on one of the pile's objects.
    for (auto& piece : PoolManager().pooledObjects) {
        // Compared before another frame runs, since the pieces move away from their start; idle
        // pieces of the pool are skipped.
        bool onAnObject = false;
        for (auto& m : A().moneys)
            onAnObject |= glm::distance(piece->transform().position(), m->transform().position()) < 1e-4f;
        if (piece->activeSelf()) {
            EXPECT_TRUE(onAnObject);
        }
    }
}

TEST_F(MoneyBlockTest, ASmallPileLaunchesOnePieceAndAnEmptyOneNothing) {
    LoadPark(3, 0, 20, {0, 1, 0});
    Steps(3);
    EXPECT_EQ(Wallet().money, 3);
    EXPECT_EQ(FlyingPieces(), 1);
    Steps(5);
    EXPECT_EQ(Wallet().money, 3);  // an empty pile cannot be collected again
    EXPECT_EQ(CollectCues(), 1);
    EXPECT_LE(FlyingPieces(), 1);
}

TEST_F(MoneyBlockTest, ANegativePileIsNeverCollected) {
    LoadPark(-20, 100, 20, {0, 1, 0});
    Steps(5);
    EXPECT_EQ(Wallet().money, 100);
    EXPECT_EQ(A().moneyValue, -20);
    // A negative pile still shows one object, so it is the amount and not the visible money that
    // decides whether there is something to collect.
    EXPECT_EQ(VisibleMoney(kPileA), 1);
}

// A pile below 0 can only come from an edited save: it reads as empty, with a warning naming the
// key, so the payments that follow show and can be collected.
TEST_F(MoneyBlockTest, AnEditedPileBelowZeroReadsAsEmptyWithAWarningNamingTheKey) {
    t.runtime.store().SetInt(std::to_string(kPileA), -1'000'000);
    LoadPark(0, 100, 20, {0, 1, 0});
    EXPECT_EQ(A().moneyValue, 0);
    EXPECT_TRUE(t.log().Contains("save key '" + std::to_string(kPileA) + "'")) << "no warning names the key";
    EXPECT_TRUE(t.log().Contains("-1000000"));
    A().IncreaseMoney(30);
    Steps(3);
    EXPECT_EQ(Wallet().money, 130);
    EXPECT_EQ(Saved(kPileA), 0);
}

TEST_F(MoneyBlockTest, OnlyThePlayersBodyCollects) {
    LoadPark(50);
    eng::SceneObject& walker = t.scene().CreateObject("Customer");
    // Kept off while it is put together, so the body enters physics complete, kinematic and
    // already inside the pile.
    walker.SetActive(false);
    walker.transform().SetPosition({0, 1, 0});
    walker.AddComponent<eng::RigidBody>().isKinematic = true;
    walker.AddComponent<eng::CapsuleCollider>();
    walker.SetActive(true);
    Steps(5);
    EXPECT_EQ(A().moneyValue, 50);
    EXPECT_EQ(Wallet().money, 0);
}

TEST_F(MoneyBlockTest, APlayerStandingInThePileCollectsSteadyPaymentsAtTheNextStep) {
    LoadPark(0, 0, 20, {0, 1, 0});
    Steps(3);
    // Customers pay every frame; frames and steps do not line up at 1/60 s against 0.02 s.
    constexpr int kPayment = 5;
    int paid = 0;
    int framesSinceStep = 0;
    int steplessFrames = 0;
    for (int frame = 0; frame < 120; ++frame) {
        const int before = counter->steps;
        t.Frames(1);
        // The payment comes after the frame, so a frame with a step leaves just its own 5 in the
        // pile and each frame without one adds 5 more: 10 after one. 60 frames a second against 50
        // steps leave about one frame in six without a step.
        framesSinceStep = counter->steps > before ? 0 : framesSinceStep + 1;
        steplessFrames += counter->steps > before ? 0 : 1;
        A().IncreaseMoney(kPayment);
        paid += kPayment;
        // The pile holds only what came since the last step collected.
        EXPECT_EQ(A().moneyValue, kPayment * (framesSinceStep + 1)) << "frame " << frame;
        EXPECT_EQ(Wallet().money + A().moneyValue, paid);
    }
    EXPECT_GT(steplessFrames, 0);  // the pacing case above really happened
}

TEST_F(MoneyBlockTest, AmountsSaturateAndTheWalletTakesOnlyWhatFits) {
    LoadPark(INT_MAX - 5);
    A().IncreaseMoney(100);
    EXPECT_EQ(A().moneyValue, INT_MAX);
    EXPECT_EQ(Saved(kPileA), INT_MAX);
    A().IncreaseMoney(-INT_MAX);
    // -INT_MAX has brought the full pile back to exactly 0, so INT_MIN fits without being cut off.
    A().IncreaseMoney(INT_MIN);
    EXPECT_EQ(A().moneyValue, INT_MIN);

    // A nearly full wallet takes 10 of 50; 40 stay, saved with the full wallet.
    MoneyRun run;
    run.Load({Pool(), PlayerBody(INT_MAX - 10), Pile(kPileA, 0, 20, 50)});
    run.t.Frames(1);
    run.EnterPile(kPileA);
    run.Steps(2);
    EXPECT_EQ(run.Wallet().money, INT_MAX);
    EXPECT_EQ(run.PileAt(kPileA).moneyValue, 40);
    EXPECT_EQ(run.VisibleMoney(kPileA), 8);
    // 10 were taken, so 10 / 5 = 2 pieces fly, while the 40 left still show 8 objects.
    EXPECT_EQ(run.FlyingPieces(), 2);
    EXPECT_EQ(run.t.runtime.store().GetInt("money", 0), INT_MAX);
    EXPECT_EQ(run.t.runtime.store().GetInt("2000", 0), 40);
    // A full wallet takes nothing more: the pile stays whole, and once the two pieces have
    // landed no new one flies.
    run.Steps(150);
    EXPECT_EQ(run.PileAt(kPileA).moneyValue, 40);
    EXPECT_EQ(run.VisibleMoney(kPileA), 8);
    EXPECT_EQ(run.FlyingPieces(), 0);
}

TEST_F(MoneyBlockTest, APileWithoutMoneyObjectsIsALevelError) {
    MoneyRun run;
    try {
        run.Load({Pool(), PlayerBody(), Pile(kPileA, 0, 0, 10)});
        FAIL() << "a pile with no money objects loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("moneys"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("at least one money object"), std::string::npos) << e.what();
    }
}

TEST_F(MoneyBlockTest, TwoPilesKeepTheirOwnAmounts) {
    // The piles stand 10 m apart with triggers 2 m wide, so the player touches only B, and A's 12
    // have to stay.
    Load({Pool(), PlayerBody(), Pile(kPileA, 0, 20), Pile(kPileB, 10, 5)});
    t.Frames(1);
    PileAt(kPileA).IncreaseMoney(12);
    PileAt(kPileB).IncreaseMoney(30);
    EnterPile(kPileB);
    Steps(3);
    EXPECT_EQ(Wallet().money, 30);
    EXPECT_EQ(PileAt(kPileA).moneyValue, 12);
    EXPECT_EQ(Saved(kPileA), 12);
    EXPECT_EQ(Saved(kPileB), 0);
    EXPECT_EQ(VisibleMoney(kPileB), 0);
}

}  // namespace
}  // namespace game

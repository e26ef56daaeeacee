/*
 * Drives the visual side of earning money through a test runtime: pool pieces fly from a pile to
 * the player, and screen icons gather on a counter. The pool cases load a small park, run a frame
 * so the pool fills, then enter a pile and watch pieces switch on, fly and switch off again; the
 * wallet is checked apart from the flight. One case repeats this in the shipped park to show that
 * pieces are reused. The icon cases build a level with camera, canvas and counter, and read the
 * icons as children of the counter.
 */
#include "engine/haptics/Haptics.h"
#include "engine/level/LevelError.h"
#include "game/progression/FollowingMoney.h"
#include "game/progression/MoneyToUI.h"
#include "tests/game/progression/MoneyLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test;
using test::money::kPileA;
using test::money::kPileB;
using test::money::kPlayer;

// Walks the player along +Z at a steady speed, the way the controller would.
struct Walker : eng::Component {
    float speed = 4.0f;  // [Units: m/s] the player's default walking speed
    void OnFrame() override {
        // Scaling by the frame time keeps the speed the same at any frame rate: one second moves
        // the player 4 along Z.
        transform().SetPosition(transform().position() + eng::Vec3(0, 0, speed * static_cast<float>(time().delta())));
    }
};

class MoneyPoolTest : public ::testing::Test, protected MoneyRun {
protected:
    std::uint64_t Pulses(eng::HapticPreset p) { return eng::Haptics::Backend(t.runtime).count(p); }
};

TEST_F(MoneyPoolTest, PiecesAreMadeOnceSwitchedOffHavingMetThePlayer) {
    Load({Pool(20), PlayerBody(), Pile(kPileA, 0, 20)});
    t.Frames(1);
    // The size is asserted first, since the loop below would pass on an empty list.
    ASSERT_EQ(PoolManager().pooledObjects.size(), 20u);
    for (auto& piece : PoolManager().pooledObjects) {
        EXPECT_FALSE(piece->activeSelf());
        EXPECT_EQ(piece->parent(), nullptr);
        auto* m = piece->GetComponent<FollowingMoney>();
        EXPECT_TRUE(m->firstSpawn);
        EXPECT_FALSE(m->isFollowingPlayer);
        EXPECT_EQ(m->playerTransform.get(), &Obj(kPlayer).transform());
    }
    // With no collection, a second of frames must leave the switched-off pieces at the origin.
    t.Seconds(1);
    for (auto& piece : PoolManager().pooledObjects) EXPECT_NEAR(glm::length(piece->transform().position()), 0, 1e-6f);
    // Free pieces are lent in list order.
    EXPECT_EQ(PoolManager().GetPooledObject(), PoolManager().pooledObjects[0].get());
}

// A lent piece is unavailable until it lands, so a pool of 20 with all 20 out has to make one more
// for pile B.
TEST_F(MoneyPoolTest, ASecondCollectionBeforeAnyPieceLandsGrowsThePool) {
    Load({Pool(20), PlayerBody(), Pile(kPileA, 0, 20, 1000), Pile(kPileB, 3, 5, 5)});
    t.Frames(1);
    EnterPile(kPileA);
    // Two steps are enough to start the flight and too few for a piece to land, so all 20 are
    // still out when pile B is entered.
    Steps(2);
    EXPECT_EQ(FlyingPieces(), 20);
    EXPECT_EQ(PoolManager().pooledObjects.size(), 20u);
    EnterPile(kPileB);
    Steps(2);
    // Both collections are paid in full, 1000 + 5, while their pieces are still in the air: the
    // wallet does not wait for a landing.
    EXPECT_EQ(Wallet().money, 1005);
    EXPECT_EQ(FlyingPieces(), 21);
    // Asserted rather than expected, because index 20 is read next.
    ASSERT_EQ(PoolManager().pooledObjects.size(), 21u);
    // The new piece met the player at creation and flies like the rest.
    EXPECT_TRUE(PoolManager().pooledObjects[20]->GetComponent<FollowingMoney>()->firstSpawn);
    t.Seconds(3);
    EXPECT_EQ(FlyingPieces(), 0);
    EXPECT_EQ(PoolManager().pooledObjects.size(), 21u);  // never shrinks
}

TEST_F(MoneyPoolTest, PiecesBurstUpThenCatchAWalkingPlayerAndReturnToThePool) {
    Load({Pool(20), PlayerBody(), Pile(kPileA, 0, 20, 1000)});
    t.Frames(1);
    EnterPile(kPileA);
    Steps(2);
    ASSERT_EQ(FlyingPieces(), 20);
    std::vector<eng::Vec3> starts;
    // Positions are stored in pool order, so entry i belongs to piece i; the pool must not be
    // reordered before they are compared.
    for (auto& piece : PoolManager().pooledObjects) starts.push_back(piece->transform().position());
    // The walk starts only after the pieces are out, so it cannot disturb the collection itself.
    Obj(kPlayer).AddComponent<Walker>();

    t.Seconds(0.5);  // the burst: up by 2 to 4, sideways by at most 1 each way
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const eng::Vec3 d = PoolManager().pooledObjects[i]->transform().position() - starts[i];
        EXPECT_GE(d.y, 2.0f - 1e-4f);
        EXPECT_LE(d.y, 4.0f + 1e-4f);
        EXPECT_LE(std::abs(d.x), 1.0f + 1e-4f);
        EXPECT_LE(std::abs(d.z), 1.0f + 1e-4f);
    }
    // The chase follows the burst, so one more frame is run before the flag is checked.
    t.Frames(1);
    for (auto& piece : PoolManager().pooledObjects) EXPECT_TRUE(piece->GetComponent<FollowingMoney>()->isFollowingPlayer);

    // The gap closes at about 11 m/s, so the 2 m walked during the burst and the rise of at most 4
    // are made up well within this time.
    t.Seconds(2.5);  // 15 m/s against the player's 4
    EXPECT_EQ(FlyingPieces(), 0);
    // One light pulse per landed piece: 20 pieces, 20 pulses.
    EXPECT_EQ(Pulses(eng::HapticPreset::LightImpact), 20u);
    // Three seconds at 4 m/s is about 12 m, so passing 10 shows that the pieces chased a target
    // that kept moving.
    EXPECT_GT(Obj(kPlayer).transform().position().z, 10.0f);
    for (auto& piece : PoolManager().pooledObjects) {
        EXPECT_FALSE(piece->GetComponent<FollowingMoney>()->isFollowingPlayer);
        // Landed where the player was, far from the pile.
        EXPECT_GT(piece->transform().position().z, 1.5f);
    }
}

// Pieces are decoration only: with none to lend, the collection still pays 60 and clears the
// pile's visible money.
TEST_F(MoneyPoolTest, APoolWithoutATemplateServesNothingAndTheWalletIsStillPaid) {
    Load({Pool(20, false), PlayerBody(), Pile(kPileA, 0, 20, 60)});
    t.Frames(1);
    EXPECT_TRUE(PoolManager().pooledObjects.empty());
    EXPECT_EQ(PoolManager().GetPooledObject(), nullptr);
    EnterPile(kPileA);
    Steps(2);
    EXPECT_EQ(Wallet().money, 60);
    EXPECT_EQ(VisibleMoney(kPileA), 0);
}

TEST_F(MoneyPoolTest, APieceTemplateStoredSwitchedOffIsALevelError) {
    json level = MoneyPark({Pool(20), PlayerBody(), Pile(kPileA, 0, 20)});
    // The template is altered after the level is built and before it is loaded, so the load itself
    // has to reject it.
    level["templates"]["Money"]["active"] = false;
    try {
        t.LoadLevel(level, "park.json");
        FAIL() << "a pool of pieces stored switched off loaded";
    } catch (const eng::LevelError& e) {
        // File, field and template name must all be in the message, so that whoever edits the
        // level can find the entry.
        const std::string what = e.what();
        EXPECT_NE(what.find("park.json"), std::string::npos) << what;
        EXPECT_NE(what.find("pooledObject"), std::string::npos) << what;
        EXPECT_NE(what.find("$Money"), std::string::npos) << what;
    }
}

// The shipped park, as the game loads it: a desk pile's burst lands on the player and every
// piece goes back to the pool, so the next collection reuses them.
TEST(MoneyPoolShippedParkTest, PiecesLandOnThePlayerAndReturnToThePool) {
    eng::test::TestRuntime t{5};
    // Component types have to be registered before the scene that names them is loaded.
    RegisterAllComponents(t.runtime.registry());
    t.UseLevelsFolder();
    t.runtime.LoadScene("IdleBase");
    t.Frames(2);
    MoneyPoolManager* pool = MoneyPoolManager::Instance(t.runtime);
    Player* player = Player::Instance(t.runtime);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(player, nullptr);
    MoneyBlock* pile = nullptr;
    for (MoneyBlock* b : t.scene().FindAll<MoneyBlock>())
        if (b->object().name() == "DeskMoneyPile") pile = b;
    ASSERT_NE(pile, nullptr);
    // Remembered so that the end can tell reuse from growth.
    const std::size_t made = pool->pooledObjects.size();
    ASSERT_GT(made, 0u);

    // Counts anew on each call, which RunUntil needs to see pieces switch on and later off.
    auto flying = [&] {
        int n = 0;
        for (auto& p : pool->pooledObjects) n += p->activeSelf() ? 1 : 0;
        return n;
    };
    const int before = player->money;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("collection " + std::to_string(round + 1));
        pile->IncreaseMoney(100);
        // The player visits the pile just long enough to set off the burst, then goes back, so
        // that the pieces have to travel to reach it.
        const eng::Vec3 home = player->transform().position();
        player->transform().SetPosition(pile->transform().position());
        ASSERT_TRUE(t.RunUntil([&] { return flying() > 0; }, 0.5));
        player->transform().SetPosition(home);
        ASSERT_TRUE(t.RunUntil([&] { return flying() == 0; }, 5.0)) << flying() << " pieces still out";
        for (auto& p : pool->pooledObjects)
            EXPECT_LT(glm::distance(p->transform().position(), player->transform().position()), 0.5f)
                << "piece " << p->id() << " did not land on the player";
    }
    EXPECT_EQ(player->money, before + 200);
    EXPECT_EQ(pool->pooledObjects.size(), made);  // the second burst reused the first one's pieces
}

// The screen effect: camera, screen canvas, icon parent and the counter's icon.
class MoneyToUITest : public ::testing::Test, protected MoneyRun {
protected:
    // The level below refers to these ids as text with a leading #, so they must differ from those
    // of the other objects.
    static constexpr int kCamera = 1300, kIconParent = 1310, kCounterIcon = 1320, kStart = 1330;
    void SetUp() override {
        json level = MoneyPark({PlayerBody(),
                                {{"id", kCamera}, {"name", "Cam"}, {"position", {0, 10, -10}}, {"rotation", {45, 0, 0}},
                                 {"components", {{{"type", "Camera"}}}}},
                                {{"id", kIconParent}, {"name", "Icons"}},
                                {{"id", kCounterIcon}, {"name", "CounterIcon"}, {"position", {300, 400, 0}}, {"scale", 2}},
                                {{"id", kStart}, {"name", "Start"}, {"position", {1, 0, 2}}},
                                {{"id", 1340},
                                 {"name", "MoneyToUI"},
                                 {"components",
                                  {{{"type", "MoneyToUI"},
                                    {"mainCam", "#" + std::to_string(kCamera)},
                                    {"canvas", "#" + std::to_string(ids::kCanvas)},
                                    {"canvas3D", "#" + std::to_string(kIconParent)},
                                    {"moneyPrefab", "$Icon"},
                                    {"moneyTargetPos", "#" + std::to_string(kCounterIcon)}}}}}});
        // "$Icon" above refers to this template, so it has to be in place before the load.
        level["templates"]["Icon"] = {{"id", 0}, {"name", "Icon"}};
        t.LoadLevel(level);
        t.Frames(1);
    }
    MoneyToUI& UI() { return *MoneyToUI::Instance(t.runtime); }
    eng::Transform& Start() { return Obj(kStart).transform(); }
    // Icons are parented to the counter, so a local position of zero means the icon sits on it.
    // The reference is to the live list, which grows as icons are made.
    const std::vector<eng::SceneObject*>& Icons() { return Obj(kCounterIcon).children(); }
    std::uint64_t Pulses(eng::HapticPreset p) { return eng::Haptics::Backend(t.runtime).count(p); }
};

// A world start keeps the count within 1 to 40, so 100 gives 40 and -5 gives 1; a canvas start
// takes these counts as given, so 50 gives 50 and 0 gives none.
TEST_F(MoneyToUITest, IconCountsAreClampedForTheWorldStartAndNotForTheCanvasStart) {
    struct Case {
        bool canvasStart;
        int count, icons;
    } cases[] = {{false, 100, 40}, {false, 0, 1}, {false, -5, 1}, {false, 7, 7}, {true, 0, 0}, {true, 3, 3}, {true, 50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.canvasStart ? "2D count " : "count ") + std::to_string(c.count));
        // Icons from earlier cases stay under the counter, so just the difference counts: the
        // second case goes from 40 to 41.
        const std::size_t before = Icons().size();
        if (c.canvasStart)
            UI().MultipleMoney2D(Start(), c.count);
        else
            UI().MultipleMoney(Start(), c.count);
        EXPECT_EQ(Icons().size() - before, static_cast<std::size_t>(c.icons));
    }
}

TEST_F(MoneyToUITest, ScatteredIconsGatherOnTheCounterAndSwitchOff) {
    UI().MultipleMoney(Start(), 10);
    ASSERT_EQ(Icons().size(), 10u);
    for (auto* icon : Icons()) EXPECT_EQ(icon->transform().localScale(), eng::Vec3(1));
    t.Seconds(0.05);
    for (auto* icon : Icons()) EXPECT_TRUE(icon->activeSelf());
    // The longest path adds up to 2.05 s and 2.25 s have passed by the end of this wait, so the
    // slowest icon is in.
    t.Seconds(2.2);  // at most 0.1 + 1.2 + 0.75 s
    for (auto* icon : Icons()) {
        EXPECT_FALSE(icon->activeSelf());
        EXPECT_NEAR(glm::length(icon->transform().localPosition()), 0, 1e-3f);
    }
    EXPECT_EQ(Pulses(eng::HapticPreset::Success), 10u);
    EXPECT_EQ(Obj(kCounterIcon).transform().localScale(), eng::Vec3(2));  // no pulse for a burst
}

// The icon arrives within 0.75 s; 0.15 s later the counter has swollen from 2 to 2.6, 1.3 times
// its size, and after another 0.1 s it is back at 2.
TEST_F(MoneyToUITest, ASingleIconPulsesTheCounterOnArrival) {
    UI().SingleMoney(Start());
    ASSERT_EQ(Icons().size(), 1u);
    // The icon is switched off on arrival but not destroyed, so the pointer can still be read
    // afterwards.
    eng::SceneObject* icon = Icons()[0];
    t.Seconds(0.75);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_NEAR(glm::length(icon->transform().localPosition()), 0, 1e-4f);
    t.Seconds(0.15);
    EXPECT_NEAR(Obj(kCounterIcon).transform().localScale().x, 2.6f, 1e-3f);
    t.Seconds(0.1);
    EXPECT_NEAR(Obj(kCounterIcon).transform().localScale().x, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace game

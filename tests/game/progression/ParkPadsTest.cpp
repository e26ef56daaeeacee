// The shipped park's price pads: what a new player finds, the chain the purchases open, and
// the same park restored from a save that bought it all.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/GameModule.h"
#include "game/characters/Player.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/flow/Reception.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "game/progression/PadKinds.h"
#include "game/rides/Carousel.h"
#include "game/rides/RideCycle.h"
#include "game/scenery/Cleaner.h"
#include "game/services/FoodStand.h"
#include "game/services/PortableToilet.h"
#include "game/services/Staff.h"
#include "tests/common/OpenPark.h"
#include "tests/common/TestRuntime.h"

namespace game {
namespace {

constexpr int kCarouselPad = 2100;
constexpr int kDeskMoneyPile = 530;
// [Units: money] Enough for every pad in the park.
constexpr int kRichWallet = 1000000;
// [Units: s] The longest a bought pad's next pad takes to show up (the first seat upgrade's
// camera sequence), with a margin.
constexpr double kChainDelay = 11;
// [Units: m] Room kept free round a pad's trigger: the keeper paying for it stands clear of
// every other place that reacts to it.
constexpr float kPadClearance = 0.2f;

const std::string kLevelFile = eng::test::SourcePath("levels/IdleBase.json");

// Everything a pad switches, by id: the thing it opens, its lists and its chain's next pad.
std::set<int> Switched(OpenArea& pad) {
    std::set<int> ids;
    auto add = [&](const eng::Ref<eng::SceneObject>& o) {
        if (o) ids.insert(o->id());
    };
    auto addAll = [&](const std::vector<eng::Ref<eng::SceneObject>>& list) {
        for (const auto& o : list) add(o);
    };
    if (auto* p = dynamic_cast<PadKind*>(&pad)) { add(p->thing); add(p->nextUpgradeSeat); addAll(p->openObjects); addAll(p->closeObjects); }
    if (auto* p = dynamic_cast<OpenBumperCars*>(&pad)) addAll(p->bumperCars);
    return ids;
}

class ParkPadsTest : public ::testing::Test {
protected:
    void Load(eng::test::TestRuntime& t) {
        RegisterAllComponents(t.runtime.registry());
        t.UseLevelsFolder();
        t.runtime.LoadScene("IdleBase");
        t.Frames(1);
    }
    static std::vector<OpenArea*> Pads(eng::test::TestRuntime& t) { return t.scene().FindAll<OpenArea>(true); }
    static std::set<int> ForSale(eng::test::TestRuntime& t) {
        std::set<int> ids;
        for (OpenArea* pad : Pads(t))
            if (pad->object().activeInScene() && pad->currentPrice > 0) ids.insert(pad->object().id());
        return ids;
    }
    // The active state of every object some pad switches, and of the pads themselves.
    static std::map<int, bool> PadWorld(eng::test::TestRuntime& t) {
        std::map<int, bool> state;
        for (OpenArea* pad : Pads(t)) {
            state[pad->object().id()] = pad->object().activeSelf();
            for (int id : Switched(*pad)) state[id] = t.scene().FindById(id)->activeSelf();
        }
        return state;
    }
    // Puts the keeper on the ground under `to`.
    static void MovePlayer(eng::test::TestRuntime& t, eng::Vec3 to) {
        Player::Instance(t.runtime)->transform().SetPosition({to.x, 0, to.z});
    }

    // Plays the park as far as its pads go, from a full wallet: stands on each pad for sale
    // until it opens, and when none is for sale and the first-play walk-through still holds
    // its seat pad back, works the desk and then the carousel until it lets it go.
    void BuyEverything(eng::test::TestRuntime& t, std::vector<int>& order) {
        FirstTutorial* walkThrough = t.scene().FindFirst<FirstTutorial>();
        ASSERT_NE(walkThrough, nullptr);
        double idle = 0;
        while (idle < kChainDelay) {
            const std::set<int> forSale = ForSale(t);
            if (!forSale.empty()) {
                idle = 0;
                OpenArea* pad = t.scene().FindById(*forSale.begin())->GetComponent<OpenArea>();
                MovePlayer(t, pad->transform().position());
                ASSERT_TRUE(t.RunUntil([&] { return pad->currentPrice == 0; }, 20)) << pad->object().name();
                order.push_back(pad->object().id());
                continue;
            }
            eng::SceneObject& seatPad = walkThrough->upgradeSeatOpenArea->object();
            if (!seatPad.activeSelf() && walkThrough->upgradeSeatOpenArea->currentPrice != 0) {
                MovePlayer(t, walkThrough->reception->transform().position());
                ASSERT_TRUE(t.RunUntil([&] { return walkThrough->carouselHostArrow->activeSelf(); }, 90)) << "nobody admitted";
                MovePlayer(t, walkThrough->carousel->transform().position());
                ASSERT_TRUE(t.RunUntil([&] { return seatPad.activeSelf(); }, 60)) << "the carousel took nobody in";
                continue;
            }
            t.Seconds(1);
            idle += 1;
        }
    }
};

// A new player finds one pad, the carousel's, and nothing that earns but the desk: every
// ride, stand, toilet, worker, host and extra seat waits for its pad.
TEST_F(ParkPadsTest, AFreshParkOffersOnlyTheCarouselAndRunsNothingButTheDesk) {
    eng::test::TestRuntime t;
    Load(t);
    EXPECT_EQ(ForSale(t), std::set<int>{kCarouselPad});
    for (RideCycle* ride : t.scene().FindAll<RideCycle>(true)) EXPECT_FALSE(ride->object().activeInScene()) << ride->object().name();
    for (FoodStand* stand : t.scene().FindAll<FoodStand>(true)) EXPECT_FALSE(stand->object().activeInScene()) << stand->object().name();
    for (PortableToilet* toilet : t.scene().FindAll<PortableToilet>(true)) EXPECT_FALSE(toilet->object().activeInScene());
    for (Staff* worker : t.scene().FindAll<Staff>(true)) EXPECT_FALSE(worker->object().activeInScene()) << worker->object().name();
    for (Cleaner* cleaner : t.scene().FindAll<Cleaner>(true)) EXPECT_FALSE(cleaner->object().activeInScene());
    for (MoneyBlock* pile : t.scene().FindAll<MoneyBlock>(true))
        EXPECT_EQ(pile->object().activeInScene(), pile->object().id() == kDeskMoneyPile) << pile->object().name();
    Reception* desk = t.scene().FindFirst<Reception>();
    ASSERT_NE(desk, nullptr);
    EXPECT_FALSE(desk->host->activeInScene()) << "the desk's host is hired on a pad";
}

// Bought one after another from a full wallet, the pads open the whole park as a chain: every
// pad of the level is offered and bought once, and at the end every ride, stand, toilet,
// worker and the cleaner works. A save that holds those purchases restores the same park.
TEST_F(ParkPadsTest, BuyingEachPadInTurnOpensTheWholeParkAndASaveOfItRestoresTheSame) {
    eng::test::TestRuntime bought;
    Load(bought);
    // Filled once the park has started: a save holding a wallet but no pad key is one from
    // before the pads, which would start with the first rides bought.
    Player::Instance(bought.runtime)->ModifyMoney(kRichWallet);
    std::vector<int> order;
    BuyEverything(bought, order);
    std::vector<int> all;
    for (OpenArea* pad : Pads(bought)) all.push_back(pad->object().id());
    std::vector<int> sortedOrder = order;
    std::sort(sortedOrder.begin(), sortedOrder.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(sortedOrder, all) << "every pad is offered and bought exactly once";
    EXPECT_EQ(order.front(), kCarouselPad);
    auto everythingWorks = [](eng::test::TestRuntime& t) {
        for (RideCycle* ride : t.scene().FindAll<RideCycle>(true)) EXPECT_TRUE(ride->object().activeInScene()) << ride->object().name();
        for (FoodStand* stand : t.scene().FindAll<FoodStand>(true)) EXPECT_TRUE(stand->object().activeInScene()) << stand->object().name();
        for (PortableToilet* toilet : t.scene().FindAll<PortableToilet>(true)) EXPECT_TRUE(toilet->object().activeInScene());
        for (Staff* worker : t.scene().FindAll<Staff>(true)) EXPECT_TRUE(worker->object().activeInScene()) << worker->object().name();
        for (Cleaner* cleaner : t.scene().FindAll<Cleaner>(true)) EXPECT_TRUE(cleaner->object().activeInScene());
        for (MoneyBlock* pile : t.scene().FindAll<MoneyBlock>(true)) EXPECT_TRUE(pile->object().activeInScene()) << pile->object().name();
    };
    everythingWorks(bought);

    eng::test::TestRuntime restored;
    test::OpenEveryPad(restored.runtime.store(), kLevelFile);
    Load(restored);
    EXPECT_TRUE(ForSale(restored).empty());
    everythingWorks(restored);
    const std::map<int, bool> a = PadWorld(bought), b = PadWorld(restored);
    for (const auto& [id, on] : a) EXPECT_EQ(b.at(id), on) << "object " << id << " " << bought.scene().FindById(id)->name();

    // The helper that opens the park for other tests finds the very pads the loader builds.
    std::vector<int> listed = test::PadIds(test::ReadLevel(kLevelFile));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, all);
}

// A pad's trigger keeps clear of every other trigger of the open park (the desk, host zones,
// repair zones, piles, the shelf, other pads): the keeper paying stands in nothing else, and
// nothing else's keeper pays by accident.
TEST_F(ParkPadsTest, NoPadOverlapsAnotherPlaceThatReactsToTheKeeper) {
    eng::test::TestRuntime t;
    test::OpenEveryPad(t.runtime.store(), kLevelFile);
    Load(t);
    struct Box {
        float x0, x1, z0, z1;
        std::string name;
    };
    auto footprint = [](const eng::BoxCollider& c, float grow) {
        const eng::Transform& tr = c.object().transform();
        const eng::Vec3 centre = tr.position() + c.center;
        const eng::Vec3 half = c.size * tr.lossyScale() * 0.5f + eng::Vec3(grow);
        return Box{centre.x - half.x, centre.x + half.x, centre.z - half.z, centre.z + half.z, c.object().name()};
    };
    std::vector<Box> pads, others;
    for (eng::BoxCollider* c : t.scene().FindAll<eng::BoxCollider>(true)) {
        if (!c->isTrigger) continue;
        const bool isPad = c->object().GetComponent<OpenArea>() != nullptr;
        if (!isPad && !c->object().activeInScene()) continue;
        (isPad ? pads : others).push_back(footprint(*c, isPad ? kPadClearance : 0.0f));
    }
    ASSERT_GT(pads.size(), 20u);
    auto overlap = [](const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.z0 < b.z1 && b.z0 < a.z1; };
    for (std::size_t i = 0; i < pads.size(); ++i) {
        for (const Box& o : others) EXPECT_FALSE(overlap(pads[i], o)) << pads[i].name << " overlaps " << o.name;
        for (std::size_t j = i + 1; j < pads.size(); ++j) EXPECT_FALSE(overlap(pads[i], pads[j])) << pads[i].name << " overlaps " << pads[j].name;
    }
}

}  // namespace
}  // namespace game

// Saves written before the park sold its rides on pads: the park they load into has its three
// first rides behind pads, and the save must come through with those rides open and every
// coin where it was.

#include "engine/level/LevelError.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/firstplay/OldSaveUpgrade.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "tests/common/PadPark.h"
#include "tests/game/firstplay/WalkThroughLevel.h"
#include "tests/common/PowerCutStore.h"
#include "tests/game/rides/RideFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace game {
namespace {

using test::IdRef;
using test::Thing;
using test::Variant;
using test::json;
namespace rides = test::rides;

// Each ride stands in its own group behind its pad; the food stand and the first seat upgrade
// are pads the old park never had.
constexpr int kCarouselPad = 4000, kFlyingCarpetPad = 4010, kFreeFallPad = 4020, kUpgradePad = 4030, kFoodPad = 4040;
constexpr int kCarouselGroup = 4100, kFlyingCarpetGroup = 4200, kFreeFallGroup = 4300;
constexpr int kUpgradeSeat = 4500, kStand = 4501, kHostArrow = 4502, kCarouselArrow = 4503, kSupplyRoom = 4504;
constexpr int kTutorial = 4900, kUpgrade = 4950;
constexpr int kRidePrice = 30;

struct Ride {
    int base, pad, group;
};
constexpr Ride kRides[] = {{rides::kCarousel, kCarouselPad, kCarouselGroup},
                           {rides::kFlyingCarpet, kFlyingCarpetPad, kFlyingCarpetGroup},
                           {rides::kFreeFall, kFreeFallPad, kFreeFallGroup}};

// The ride park with hired hosts on the three rides, each ride moved into a group its pad
// unlocks, the walk-through, and the upgrade listing the three ride pads.
json OldRidesPark() {
    test::RideParkOptions o;
    o.carousel.host = o.flyingCarpet.host = o.freeFall.host = true;
    json level = test::RidePark(o);
    json kept = json::array();
    std::map<int, json> groups;
    for (const Ride& r : kRides)
        groups[r.base] = {{"id", r.group}, {"name", "RideGroup" + std::to_string(r.base)}, {"active", false}, {"children", json::array()}};
    for (json& object : level["objects"]) {
        const int id = object["id"].get<int>();
        auto group = std::find_if(std::begin(kRides), std::end(kRides), [&](const Ride& r) { return id >= r.base && id < r.base + 1000; });
        if (group != std::end(kRides))
            groups[group->base]["children"].push_back(object);
        else
            kept.push_back(object);
    }
    for (auto& [base, group] : groups) kept.push_back(group);
    for (json& manager : test::PadManagers()) {
        const int id = manager["id"].get<int>();
        if (id == test::pads::kGround || id == test::pads::kSurface || id == test::pads::kJoystick) continue;
        if (id == test::pads::kNavManager) manager["components"][0]["surface"] = IdRef(1001);
        kept.push_back(manager);
    }
    float x = 20;
    for (const Ride& r : kRides) {
        kept.push_back(Variant(test::Pad(r.pad, x, kRidePrice, true), "OpenUnlock", {{"unlockObject", IdRef(r.group)}}));
        x += 3;
    }
    kept.push_back(Variant(test::Pad(kUpgradePad, x, 30, true, false), "OpenUpgradeSeat", {{"seat", IdRef(kUpgradeSeat)}}));
    kept.push_back(Variant(test::Pad(kFoodPad, 16, 3, true), "OpenFoodStand", {{"foodStand", IdRef(kStand)}}));
    for (const json& thing : {Thing(kUpgradeSeat, {24, 0, 24}), Thing(kStand, {16, 0, 24}), Thing(kHostArrow, {0, 3, -2}),
                              Thing(kCarouselArrow, {-14, 3, -16}), Thing(kSupplyRoom, {16, 0, 26}, true)})
        kept.push_back(thing);
    kept.push_back(test::WalkThrough({kTutorial, kCarouselPad, kUpgradePad, kHostArrow, kCarouselArrow, test::flow::kDesk,
                                       rides::kCarousel, kFoodPad, kSupplyRoom}));
    kept.push_back({{"id", kUpgrade},
                    {"name", "OldSaveUpgrade"},
                    {"components",
                     {{{"type", "OldSaveUpgrade"}, {"paidPads", {IdRef(kCarouselPad), IdRef(kFlyingCarpetPad), IdRef(kFreeFallPad)}}}}}});
    level["objects"] = kept;
    return level;
}

using Keys = std::map<std::string, int>;

std::unique_ptr<eng::MemoryStore> StoreWith(const Keys& keys) {
    auto store = std::make_unique<eng::MemoryStore>();
    for (auto& [key, value] : keys) store->SetInt(key, value);
    return store;
}

std::string Key(int id, const char* suffix = "") { return std::to_string(id) + suffix; }

// What the old build left: a wallet, and coins on the desk's and two rides' piles.
const Keys kOldSave = {{"money", 40},
                       {Key(test::flow::kPile), 5},
                       {Key(rides::kCarousel + rides::kPile), 14},
                       {Key(rides::kFlyingCarpet + rides::kPile), 9},
                       {Key(rides::kFreeFall + rides::kPile), 0}};

// One start of the game on a save.
struct Start {
    explicit Start(std::unique_ptr<eng::KeyValueStore> store, const json& level = OldRidesPark()) : t(11) {
        t.runtime.SetStore(std::move(store));
        test::RegisterRideTestComponents(t.runtime.registry());
        t.LoadLevel(level);
    }
    eng::test::TestRuntime t;

    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    bool On(int id) { return Obj(id).activeSelf(); }
    int Saved(const std::string& key) { return t.runtime.store().GetInt(key, -1); }
    int Pile(int id) { return Obj(id).GetComponent<MoneyBlock>()->moneyValue; }
    int Wallet() { return Obj(test::flow::kPlayer).GetComponent<Player>()->money; }
    void PlayerTo(eng::Vec3 at) { Obj(test::flow::kPlayer).transform().SetPosition(at); }
    std::vector<int> TourPlaces() {
        std::vector<int> ids;
        for (auto& place : Obj(test::pads::kTutorialManager).GetComponent<TutorialManager>()->tutorialObjects)
            if (place) ids.push_back(place->object().id());
        return ids;
    }
};

TEST(OldSaveUpgradeTest, AnOldSaveFindsItsRidesOpenItsCoinsInPlaceAndNoWalkThrough) {
    Start run(StoreWith(kOldSave));
    // The pads restore their rides in the first frame; the piles inside start in the next.
    run.t.Frames(2);
    for (const Ride& r : kRides) {
        SCOPED_TRACE(r.base);
        EXPECT_EQ(run.Saved(Key(r.pad)), 0);
        EXPECT_EQ(run.Saved(Key(r.pad, OpenArea::kTutorialSuffix)), 1);
        EXPECT_FALSE(run.On(r.pad));
        EXPECT_TRUE(run.On(r.group));
    }
    EXPECT_EQ(run.Saved(FirstTutorial::kHostTutorialKey), 1);
    // The pads the old park never had are for sale, and the walk-through is over: no arrow,
    // the seat upgrade on offer, and only the two pads the player has never seen on the tour.
    EXPECT_TRUE(run.On(kFoodPad));
    EXPECT_EQ(run.Saved(Key(kFoodPad)), -1);
    EXPECT_EQ(run.Saved(FirstTutorial::kFoodStandTutorialKey), -1);
    EXPECT_FALSE(run.On(kHostArrow));
    EXPECT_FALSE(run.On(kCarouselArrow));
    EXPECT_TRUE(run.On(kUpgradePad));
    std::vector<int> tour = run.TourPlaces();
    std::sort(tour.begin(), tour.end());
    EXPECT_EQ(tour, (std::vector<int>{kUpgradePad, kFoodPad}));

    EXPECT_EQ(run.Wallet(), 40);
    EXPECT_EQ(run.Pile(test::flow::kPile), 5);
    EXPECT_EQ(run.Pile(rides::kCarousel + rides::kPile), 14);
    EXPECT_EQ(run.Pile(rides::kFlyingCarpet + rides::kPile), 9);

    // The old coins collect like any others.
    run.PlayerTo(run.Obj(rides::kCarousel + rides::kPile).transform().position());
    ASSERT_TRUE(run.t.RunUntil([&] { return run.Pile(rides::kCarousel + rides::kPile) == 0; }, 1.0));
    EXPECT_EQ(run.Wallet(), 54);
    EXPECT_EQ(run.Saved("money"), 54);

    // And the rides work: with the desk hosted, visitors ride all three and pay their piles.
    run.PlayerTo(test::kAtDesk);
    const int flyingCarpetBefore = run.Pile(rides::kFlyingCarpet + rides::kPile);
    ASSERT_TRUE(run.t.RunUntil(
        [&] {
            return run.Pile(rides::kCarousel + rides::kPile) > 0 &&
                   run.Pile(rides::kFlyingCarpet + rides::kPile) > flyingCarpetBefore &&
                   run.Pile(rides::kFreeFall + rides::kPile) > 0;
        },
        90.0));

    // A later start finds pad keys and leaves the save as the game wrote it.
    const Keys before = run.t.runtime.store().All();
    Start again(test::ReopenedPads(run.t.runtime.store()));
    EXPECT_EQ(again.t.runtime.store().All(), before);
    again.t.Frames(1);
    for (const Ride& r : kRides) EXPECT_TRUE(again.On(r.group));
    EXPECT_TRUE(again.TourPlaces().empty());
}

TEST(OldSaveUpgradeTest, OnlyASaveThatEarnedMoneyWithoutMeetingAPadIsUpgraded) {
    struct Case {
        const char* name;
        Keys save;
        bool upgraded;
    };
    const Case cases[] = {
        {"a fresh save", {}, false},
        {"settings only", {{"music", 0}, {"haptic", 1}}, false},
        {"a wallet only", {{"money", 0}}, true},
        {"one pile only", {{Key(rides::kFreeFall + rides::kPile), 3}}, true},
        // A pile the old park had that today's starts switched off (behind an unpaid pad) still counts.
        {"an empty pile of an unopened ride", {{Key(rides::kCarousel + rides::kPile), 0}}, true},
        {"a pad partly paid", {{"money", 40}, {Key(kFoodPad), 2}}, false},
        {"a pad shown but not paid", {{"money", 40}, {Key(kFoodPad, OpenArea::kTutorialSuffix), 1}}, false},
        {"a pad never switched on yet", {{"money", 40}, {Key(kUpgradePad, OpenArea::kTutorialSuffix), 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start run(StoreWith(c.save));
        Keys expected = c.save;
        if (c.upgraded) {
            for (const Ride& r : kRides) {
                expected[Key(r.pad)] = 0;
                expected[Key(r.pad, OpenArea::kTutorialSuffix)] = 1;
            }
            expected[FirstTutorial::kHostTutorialKey] = 1;
        }
        // Before any first frame: nothing else has written yet, so the save is the upgrade alone.
        EXPECT_EQ(run.t.runtime.store().All(), expected);
        run.t.Frames(1);
        EXPECT_EQ(run.On(kCarouselGroup), c.upgraded);
        EXPECT_EQ(run.On(kCarouselPad), !c.upgraded);
    }
}

// Power lost at any write while the old save is upgraded: the save holds the whole upgrade or
// none of it, so the next start either finds it done or does it again in full.
TEST(OldSaveUpgradeTest, APowerCutDuringTheUpgradeLeavesTheOldSaveWholeForTheNextStart) {
    for (long cut = 1; cut <= 8; ++cut) {
        SCOPED_TRACE(cut);
        auto store = std::make_unique<eng::test::PowerCutStore>(cut);
        for (auto& [key, value] : kOldSave) store->durable.SetInt(key, value);
        auto* cutStore = store.get();
        Start run(std::move(store));
        const Keys durable = cutStore->durable.All();
        const bool whole = durable.count(Key(kCarouselPad)) != 0;
        for (const Ride& r : kRides) {
            EXPECT_EQ(durable.count(Key(r.pad)) != 0, whole);
            EXPECT_EQ(durable.count(Key(r.pad, OpenArea::kTutorialSuffix)) != 0, whole);
        }
        EXPECT_EQ(durable.count(FirstTutorial::kHostTutorialKey) != 0, whole);

        Start again(StoreWith(durable));
        again.t.Frames(1);
        for (const Ride& r : kRides) EXPECT_TRUE(again.On(r.group));
        EXPECT_EQ(again.Saved(FirstTutorial::kHostTutorialKey), 1);
    }
}

TEST(OldSaveUpgradeTest, AnUpgradeWithoutPadsOrWithAWrongOneIsALevelError) {
    struct Case {
        const char* name;
        std::function<void(json& object)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"no pads", [](json& o) { o["components"][0]["paidPads"] = json::array(); }, "paidPads"},
        {"a pad twice", [](json& o) { o["components"][0]["paidPads"][2] = IdRef(kCarouselPad); }, "paidPads/2"},
        {"not a pad", [](json& o) { o["components"][0]["paidPads"][1] = IdRef(kStand); }, "paidPads"},
        {"switched off", [](json& o) { o["active"] = false; }, "active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json level = OldRidesPark();
        for (json& o : level["objects"])
            if (o["id"] == kUpgrade) c.edit(o);
        try {
            Start run(StoreWith(kOldSave), level);
            ADD_FAILURE() << "loaded";
        } catch (const eng::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace game

// The first-play walk-through on the ride park: the player buys the carousel, works the desk,
// then the carousel, and the arrows, the tour and the seat upgrade follow.

#include "engine/level/LevelError.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/OpenArea.h"
#include "tests/common/PadPark.h"
#include "tests/game/firstplay/WalkThroughLevel.h"
#include "tests/common/PowerCutStore.h"
#include "tests/game/rides/RideFixture.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IdRef;
using test::Thing;
using test::Variant;
using test::json;

constexpr int kCarouselPad = 3500, kUpgradePad = 3510, kFoodPad = 3520;
constexpr int kCover = 3600, kUpgradeSeat = 3601, kHostArrow = 3602, kCarouselArrow = 3603, kSupplyRoom = 3604,
              kStand = 3605, kTutorial = 3900;
constexpr int kCarouselPrice = 3, kFoodPrice = 3;
constexpr int kMoney = 500;
const char* const kCarouselKey = "3500";

// The ride park with only the carousel, the tutorial tour's cameras and the compass, the three
// pads the walk-through watches, and the walk-through itself.
json TutorialPark(int carouselPrice = kCarouselPrice) {
    test::RideParkOptions o;
    o.withFlyingCarpet = o.withFreeFall = false;
    json level = test::RidePark(o);
    json& objects = level["objects"];
    for (json& manager : test::PadManagers()) {
        const int id = manager["id"].get<int>();
        if (id == test::pads::kGround || id == test::pads::kSurface || id == test::pads::kJoystick) continue;
        if (id == test::pads::kNavManager) manager["components"][0]["surface"] = IdRef(1001);
        objects.push_back(manager);
    }
    // The carousel's pad opens a cover first, so its tour place comes before the arrow's.
    objects.push_back(Variant(test::Pad(kCarouselPad, 20, carouselPrice), "OpenUnlock", {{"unlockObject", IdRef(kCover)}}));
    objects.push_back(Variant(test::Pad(kUpgradePad, 24, 30, true, false), "OpenUpgradeSeat", {{"seat", IdRef(kUpgradeSeat)}}));
    objects.push_back(Variant(test::Pad(kFoodPad, 16, kFoodPrice), "OpenFoodStand", {{"foodStand", IdRef(kStand)}}));
    for (const json& thing : {Thing(kCover, {20, 0, 24}), Thing(kUpgradeSeat, {24, 0, 24}), Thing(kHostArrow, {0, 3, -2}),
                              Thing(kCarouselArrow, {-14, 3, -16}), Thing(kSupplyRoom, {16, 0, 26}, true), Thing(kStand, {16, 0, 24})})
        objects.push_back(thing);
    objects.push_back(test::WalkThrough({kTutorial, kCarouselPad, kUpgradePad, kHostArrow, kCarouselArrow, test::flow::kDesk,
                                       test::rides::kCarousel, kFoodPad, kSupplyRoom}));
    return level;
}

std::unique_ptr<eng::KeyValueStore> Wallet(int money) {
    auto store = std::make_unique<eng::MemoryStore>();
    store->SetInt("money", money);
    return store;
}

class FirstTutorialTest : public ::testing::Test {
protected:
    // One start of the game on `store`.
    struct Run {
        explicit Run(std::unique_ptr<eng::KeyValueStore> store, int carouselPrice = kCarouselPrice) : t(11) {
            t.runtime.SetStore(std::move(store));
            test::RegisterRideTestComponents(t.runtime.registry());
            t.LoadLevel(TutorialPark(carouselPrice));
        }
        eng::test::TestRuntime t;

        eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
        bool On(int id) { return Obj(id).activeSelf(); }
        int Saved(const char* key) { return t.runtime.store().GetInt(key, -1); }
        TutorialManager& Tour() { return *Obj(test::pads::kTutorialManager).GetComponent<TutorialManager>(); }
        std::vector<int> TourPlaces() {
            std::vector<int> ids;
            for (auto& place : Tour().tutorialObjects)
                if (place) ids.push_back(place->object().id());
            return ids;
        }
        void PlayerTo(eng::Vec3 at) { Obj(test::flow::kPlayer).transform().SetPosition(at); }
        // Stands on the pad until it opens; false if it never does.
        bool Buy(int pad) {
            PlayerTo(Obj(pad).transform().position() + eng::Vec3(0, 1, 0));
            const bool opened = t.RunUntil([&] { return !On(pad); }, 5.0);
            PlayerTo(test::kAway);
            return opened;
        }
    };
};

TEST_F(FirstTutorialTest, AFreshSaveWalksFromTheCarouselsPurchaseToTheSeatUpgrade) {
    Run run(Wallet(kMoney));
    run.t.Seconds(test::kRidesRegistered);
    Reception& desk = *run.Obj(test::flow::kDesk).GetComponent<Reception>();
    Carousel& carousel = *run.Obj(test::rides::kCarousel).GetComponent<Carousel>();

    // A visitor let in before the purchase moves nothing on.
    run.PlayerTo(test::kAtDesk);
    int admitted = 0;
    test::EventCounter& counter = run.t.scene().CreateObject("Counter").AddComponent<test::EventCounter>();
    desk.OnGetCustomer.Add(&counter, &test::EventCounter::Count);
    ASSERT_TRUE(run.t.RunUntil([&] { return counter.count >= 1; }, 10.0));
    admitted = counter.count;
    EXPECT_FALSE(run.On(kHostArrow));
    EXPECT_FALSE(run.On(kCarouselArrow));
    run.PlayerTo(test::kAway);

    ASSERT_TRUE(run.Buy(kCarouselPad));
    EXPECT_EQ(run.Saved(FirstTutorial::kHostTutorialKey), 1);
    EXPECT_TRUE(run.On(kHostArrow));
    // The unlock's own place first, then the arrow, in one tour.
    EXPECT_EQ(run.TourPlaces(), (std::vector<int>{kCover, kHostArrow}));
    EXPECT_TRUE(run.Tour().tutorialRunning);
    ASSERT_TRUE(run.t.RunUntil([&] { return !run.Tour().tutorialRunning; }, 5.0));

    run.PlayerTo(test::kAtDesk);
    ASSERT_TRUE(run.t.RunUntil([&] { return counter.count > admitted; }, 10.0));
    EXPECT_FALSE(run.On(kHostArrow));
    EXPECT_TRUE(run.On(kCarouselArrow));
    EXPECT_EQ(run.TourPlaces(), (std::vector<int>{kCarouselArrow}));
    EXPECT_FALSE(run.On(kUpgradePad));
    ASSERT_TRUE(run.t.RunUntil([&] { return !carousel.lineCustomers.empty() && !run.Tour().tutorialRunning; }, 15.0));

    run.PlayerTo(test::HostZoneOf(test::rides::kCarousel));
    ASSERT_TRUE(run.t.RunUntil([&] { return !run.On(kCarouselArrow); }, 10.0));
    EXPECT_TRUE(run.On(kUpgradePad));
    // The upgrade pad's own first start: for sale, on the compass and on the tour.
    EXPECT_EQ(run.Saved("3510_tutorial"), 1);
    EXPECT_EQ(run.TourPlaces(), (std::vector<int>{kUpgradePad}));
    EXPECT_EQ(run.Saved(FirstTutorial::kFoodStandTutorialKey), -1);
}

// The chain follows the carousel's first completed boarding, whoever it seated: here the only
// visitor in line walks away during the fill.
TEST_F(FirstTutorialTest, TheCarouselStepMovesOnAtItsFirstBoardingEvenWhenNobodyBoarded) {
    Run run(Wallet(kMoney));
    run.t.Seconds(test::kRidesRegistered);
    Reception& desk = *run.Obj(test::flow::kDesk).GetComponent<Reception>();
    Carousel& carousel = *run.Obj(test::rides::kCarousel).GetComponent<Carousel>();
    ASSERT_TRUE(run.Buy(kCarouselPad));
    test::EventCounter& admissions = run.t.scene().CreateObject("Counter").AddComponent<test::EventCounter>();
    desk.OnGetCustomer.Add(&admissions, &test::EventCounter::Count);
    run.PlayerTo(test::kAtDesk);
    ASSERT_TRUE(run.t.RunUntil([&] { return admissions.count >= 1; }, 15.0));
    ASSERT_TRUE(run.On(kCarouselArrow));
    // Nobody else comes in: the player leaves the desk once the visitor is in the carousel's line.
    run.PlayerTo(test::kAway);
    ASSERT_TRUE(run.t.RunUntil([&] { return !carousel.lineCustomers.empty() && !run.Tour().tutorialRunning; }, 15.0));

    run.PlayerTo(test::HostZoneOf(test::rides::kCarousel));
    ASSERT_TRUE(run.t.RunUntil([&] { return carousel.IsBoarding(); }, 10.0));
    for (auto& visitor : std::vector<eng::Ref<Customer>>(carousel.lineCustomers))
        if (visitor) run.t.runtime.Destroy(visitor->object());
    ASSERT_TRUE(run.t.RunUntil([&] { return !carousel.IsBoarding(); }, 3.0));
    EXPECT_TRUE(carousel.activeCustomers.empty());
    EXPECT_FALSE(run.On(kCarouselArrow));
    EXPECT_TRUE(run.On(kUpgradePad));
}

TEST_F(FirstTutorialTest, QuittingWithTheDeskArrowShownRestartsWithTheUpgradeOnOffer) {
    Run run(Wallet(kMoney));
    run.t.Frames(1);
    ASSERT_TRUE(run.Buy(kCarouselPad));
    ASSERT_TRUE(run.On(kHostArrow));

    Run again(test::ReopenedPads(run.t.runtime.store()));
    again.t.Frames(1);
    EXPECT_FALSE(again.On(kHostArrow));
    EXPECT_FALSE(again.On(kCarouselArrow));
    EXPECT_TRUE(again.On(kUpgradePad));
    EXPECT_EQ(again.Obj(kCarouselPad + test::pads::kLabel).activeInScene(), false);
    EXPECT_EQ(again.Obj(kCarouselPad).GetComponent<OpenArea>()->OnOpenArea.count(), 0u);
}

TEST_F(FirstTutorialTest, TheFoodStandShowsTheSupplyRoomOnceAndNeverAfterARestart) {
    Run run(Wallet(kMoney));
    run.t.Frames(1);
    ASSERT_TRUE(run.Buy(kFoodPad));
    EXPECT_EQ(run.Saved(FirstTutorial::kFoodStandTutorialKey), 1);
    EXPECT_EQ(run.TourPlaces(), (std::vector<int>{kStand, kSupplyRoom}));
    EXPECT_FALSE(run.On(kHostArrow)) << "the food stand is not the carousel";

    Run again(test::ReopenedPads(run.t.runtime.store()));
    again.t.Frames(1);
    EXPECT_TRUE(again.On(kStand));
    EXPECT_TRUE(again.TourPlaces().empty());
    EXPECT_EQ(again.Obj(kFoodPad).GetComponent<OpenArea>()->OnOpenArea.count(), 0u);
}

// Power lost at any write while the carousel is bought: the restart finds the purchase and the
// tutorial's step together or neither, so the upgrade pad is on exactly when the carousel is.
TEST_F(FirstTutorialTest, APowerCutAtAnyWriteOfTheCarouselsPurchaseLeavesTutorialAndPurchaseInStep) {
    long writes = 0;
    {
        auto store = std::make_unique<eng::test::PowerCutStore>(1L << 30);
        store->durable.SetInt("money", kMoney);
        auto* probe = store.get();
        Run run(std::move(store));
        run.t.Frames(1);
        ASSERT_TRUE(run.Buy(kCarouselPad));
        writes = probe->writes();
    }
    ASSERT_GT(writes, 0);
    int boughtRuns = 0;
    // One past the last write is the run without a cut.
    for (long cut = 1; cut <= writes + 1; ++cut) {
        SCOPED_TRACE(cut);
        auto store = std::make_unique<eng::test::PowerCutStore>(cut);
        store->durable.SetInt("money", kMoney);
        auto* cutStore = store.get();
        auto restart = std::make_unique<eng::MemoryStore>();
        {
            Run run(std::move(store));
            run.t.Frames(1);
            run.Buy(kCarouselPad);
            ASSERT_EQ(cutStore->cut(), cut <= writes);
            for (auto& [key, value] : cutStore->durable.All()) restart->SetInt(key, value);
        }
        Run again(std::move(restart));
        again.t.Frames(1);
        const bool bought = again.Saved(kCarouselKey) == 0;
        EXPECT_EQ(again.Saved(FirstTutorial::kHostTutorialKey) == 1, bought);
        EXPECT_EQ(again.On(kUpgradePad), bought);
        EXPECT_EQ(again.On(kCover), bought);
        boughtRuns += bought ? 1 : 0;
    }
    // The purchase is the last write: only the run without a cut keeps it.
    EXPECT_EQ(boughtRuns, 1);
}

TEST_F(FirstTutorialTest, AFreePadOrAnUnsetReferenceIsALevelError) {
    auto load = [](int carouselPrice, const std::function<void(json&)>& edit) {
        eng::test::TestRuntime t(11);
        test::RegisterRideTestComponents(t.runtime.registry());
        json level = TutorialPark(carouselPrice);
        for (json& o : level["objects"])
            if (o["id"] == kTutorial) edit(o["components"][0]);
        t.LoadLevel(level);
    };
    struct Case {
        const char* name;
        int carouselPrice;
        std::function<void(json&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"unset arrow", kCarouselPrice, [](json& c) { c.erase("hostArrow"); }, "hostArrow"},
        {"unset carousel", kCarouselPrice, [](json& c) { c.erase("carousel"); }, "carousel"},
        // Free, it would open at start without its event and the walk-through would wait for ever.
        {"free carousel pad", 0, [](json&) {}, "carouselOpenArea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            load(c.carouselPrice, c.edit);
            ADD_FAILURE() << "loaded";
        } catch (const eng::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace game

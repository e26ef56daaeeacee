#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"

#include "engine/core/Runtime.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/Reception.h"
#include "game/progression/FixAreaManager.h"
#include "game/progression/FollowingMoney.h"
#include "game/progression/MoneyBlock.h"
#include "game/rides/BumperCar.h"
#include "game/rides/BumperCarBorder.h"
#include "game/progression/MoneyPoolManager.h"
#include "game/rides/RideCycle.h"
#include "game/services/FoodStand.h"
#include "game/services/PortableToilet.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace app {
namespace {

namespace fs = std::filesystem;

// Ten simulated minutes of the real park with nobody but the autopilot at the stick: the
// whole road of a customer, every ride, breakdowns and repairs, and the money, end to end.
// One run feeds every check: the run is the expensive part, and ctest starts each test in a
// process of its own.
class AutopilotParkTest : public ::testing::Test {
protected:
    static constexpr double kSeconds = 600;
    static constexpr std::uint64_t kSeed = 11;
    // The shipped park's pad that hires the bumper cars' host.
    static constexpr int kArenaHostPad = 2710;
    // [Units: m] How far a bumper car may be pressed into the floor in a crash.
    static constexpr float kCarFloorGive = 0.2f;
    // Cosine of the most a bumper car may lean.
    static constexpr float kUpright = 0.999f;
    // [Units: s] Enough for a burst (0.5 s) and the longest homing flight across the park.
    static constexpr double kLandingTime = 4;

    struct RideWatch {
        bool wasActive = false;
        int runsEnded = 0;         // isActive fell back: a run's cycle end, or the repair after a breakdown
        bool brokenAtEnd = false;  // its last run ended in a breakdown still waiting for repair
    };

    void SetUp() override {
        // The process id keeps runs from other checkouts on the same machine apart.
        dir_ = fs::temp_directory_path() / ("idlepark-autopilot-park-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        GameOptions options;
        options.level = "IdleBase";
        options.savePath = (dir_ / "save.db").string();
        options.seed = kSeed;
        // The park as a whole, every ride, stand and worker bought, and of the hosts only the
        // arena's hired: the pilot works the desk and the other six rides.
        const std::string level = DefaultLevelsDir() + "/IdleBase.json";
        std::set<int> unhired;
        for (int pad : game::test::PadIds(game::test::ReadLevel(level), "OpenHost"))
            if (pad != kArenaHostPad) unhired.insert(pad);
        game::test::OpenEveryPadInSave(options.savePath, level, unhired);
        runtime_ = CreateGame(options);
        Autopilot pilot(*runtime_);

        // The money before the first frame, from a fresh save: the level's own amounts.
        walletAtStart_ = game::Player::Instance(*runtime_)->money;
        playerStart_ = game::Player::Instance(*runtime_)->transform().position();
        for (game::MoneyBlock* pile : scene().FindAll<game::MoneyBlock>(true)) pilesAtStart_ += pile->moneyValue;
        // The rides, arena and cars are switched on by their pads' restore in the first frame.
        std::vector<eng::Ref<game::RideCycle>> rides;
        for (game::RideCycle* ride : scene().FindAll<game::RideCycle>(true)) rides.push_back(ride->RefAs<game::RideCycle>());
        // The arena's floor: the square the centres of its walls enclose.
        eng::Vec3 arenaMin(1e9f), arenaMax(-1e9f);
        for (game::BumperCarBorder* wall : scene().FindAll<game::BumperCarBorder>(true)) {
            arenaMin = glm::min(arenaMin, wall->transform().position());
            arenaMax = glm::max(arenaMax, wall->transform().position());
        }
        // The walls stand on the ground: their centres are half their height up. A car may hop
        // in a crash, but never as high as the walls.
        const float wallTop = 2 * arenaMax.y;
        std::vector<eng::Ref<game::BumperCar>> cars;
        for (game::BumperCar* car : scene().FindAll<game::BumperCar>(true)) cars.push_back(car->RefAs<game::BumperCar>());
        carsWatched_ = cars.size();

        bool padsCounted = false;
        while (runtime_->time().unscaledTime() < kSeconds - eng::Time::kTolerance) {
            pilot.BeforeFrame();
            jobs_.insert(pilot.job());
            runtime_->RunFrame(eng::Runtime::kHeadlessFrameTime);
            // The pads read their save in the first frame: what the bought ones hold is known
            // from then on, and only the pilot's purchases change it.
            if (!padsCounted) padsAtStart_ = PaidIntoPads();
            padsCounted = true;
            for (const auto& ref : rides) {
                game::RideCycle* ride = ref.get();
                if (!ride) continue;
                RideWatch& w = rides_[ride->object().name()];
                if (w.wasActive && !ride->isActive) ++w.runsEnded;
                w.wasActive = ride->isActive;
                w.brokenAtEnd = ride->IsBroken();
            }
            for (const auto& ref : cars) {
                const game::BumperCar* car = ref.get();
                if (!car) continue;
                const eng::Vec3 p = car->transform().position();
                const eng::Vec3 up = car->transform().rotation() * eng::Vec3(0, 1, 0);
                const bool inside = p.x > arenaMin.x && p.x < arenaMax.x && p.z > arenaMin.z && p.z < arenaMax.z &&
                                    p.y > -kCarFloorGive && p.y < wallTop;
                if (!inside || up.y < kUpright) ++carFramesAstray_;
            }
        }
    }
    void TearDown() override {
        runtime_.reset();
        fs::remove_all(dir_);
    }

    eng::Scene& scene() { return runtime_->scene(); }
    long long PaidIntoPads() {
        long long sum = 0;
        for (const game::OpenArea* pad : scene().FindAll<game::OpenArea>(true))
            if (pad->Started()) sum += pad->startPrice - pad->currentPrice;
        return sum;
    }
    const game::ParkStats& stats() { return game::ParkStats::Of(*runtime_); }

    void EveryRideRanAndABreakdownWasRepaired();
    void NoMoneyIsCreatedOrLost();
    void EveryAdmittedCustomerIsQueuedRidingWalkingOrGone();
    void CustomersEatAndUseTheToiletWhichBreaksAndIsRepaired();
    void TheFlyingMoneyComesBackToASmallPool();

    fs::path dir_;
    std::unique_ptr<eng::Runtime> runtime_;
    eng::Vec3 playerStart_{0};
    long long walletAtStart_ = 0;
    long long pilesAtStart_ = 0;
    long long padsAtStart_ = 0;
    std::map<std::string, RideWatch> rides_;
    std::set<Autopilot::Job> jobs_;
    std::size_t carsWatched_ = 0;
    long long carFramesAstray_ = 0;  // frames × cars outside the arena or leaning
};

TEST_F(AutopilotParkTest, TenMinutesOfTheParkWithTheAutopilot) {
    {
        SCOPED_TRACE("rides and repairs");
        EveryRideRanAndABreakdownWasRepaired();
    }
    {
        SCOPED_TRACE("money");
        NoMoneyIsCreatedOrLost();
    }
    {
        SCOPED_TRACE("customers");
        EveryAdmittedCustomerIsQueuedRidingWalkingOrGone();
    }
    {
        SCOPED_TRACE("bumper cars");
        EXPECT_GE(carsWatched_, 4u);
        EXPECT_EQ(carFramesAstray_, 0) << "a bumper car left the arena or tipped";
    }
    {
        SCOPED_TRACE("services");
        CustomersEatAndUseTheToiletWhichBreaksAndIsRepaired();
    }
    {
        SCOPED_TRACE("flying money");  // last: it runs the park on without the autopilot
        TheFlyingMoneyComesBackToASmallPool();
    }
}

void AutopilotParkTest::CustomersEatAndUseTheToiletWhichBreaksAndIsRepaired() {
    const auto& services = stats().services();
    for (const char* name : {"HotDogStand", "IceCreamStand", "PortableToilet"}) {
        ASSERT_TRUE(services.count(name)) << name << " never served";
        EXPECT_GE(services.at(name).served, 2) << name;
    }
    // The worker keeps the stands stocked; the toilet breaks on its own count and is repaired.
    EXPECT_GT(services.at("HotDogStand").boxesFromWorkers + services.at("IceCreamStand").boxesFromWorkers, 0);
    long long brokenNow = 0;
    for (game::PortableToilet* toilet : scene().FindAll<game::PortableToilet>()) brokenNow += toilet->IsWorking() ? 0 : 1;
    EXPECT_GT(services.at("PortableToilet").breakdowns, brokenNow) << "no toilet breakdown was repaired";
}

void AutopilotParkTest::EveryRideRanAndABreakdownWasRepaired() {
    // Seven rides share the visitors of one desk: each runs at least once, and together they run
    // about twice each.
    const char* const names[] = {"Carousel",    "FlyingCarpet", "FreeFall",   "BumperCars",
                                 "FerrisWheel", "Gondola",      "HorrorTrain"};
    int runs = 0;
    for (const char* name : names) {
        ASSERT_TRUE(rides_.count(name)) << name << " is not in the park";
        EXPECT_GE(rides_[name].runsEnded, 1) << name;
        runs += rides_[name].runsEnded;
        // The report's own counts agree with what the run was seen doing.
        const auto counted = stats().rides().find(name);
        EXPECT_TRUE(counted != stats().rides().end()) << name << " never reported a boarding";
        if (counted == stats().rides().end()) continue;
        EXPECT_EQ(counted->second.runs, rides_[name].runsEnded + (rides_[name].brokenAtEnd ? 1 : 0)) << name;
        EXPECT_GE(counted->second.boardings, counted->second.runs) << name;
    }
    EXPECT_GE(runs, 2 * static_cast<int>(std::size(names)));
    EXPECT_GE(stats().repairs(), 1);
    // Every breakdown, a ride's granted one or a toilet's own, is either repaired or still
    // waiting for its repair; only the rides' count against the park's budget.
    auto* fixes = scene().FindFirst<game::FixAreaManager>();
    ASSERT_NE(fixes, nullptr);
    long long toiletBreakdowns = 0;
    for (const auto& [name, service] : stats().services()) toiletBreakdowns += service.breakdowns;
    long long toiletsBroken = 0;
    for (game::PortableToilet* toilet : scene().FindAll<game::PortableToilet>()) toiletsBroken += toilet->IsWorking() ? 0 : 1;
    EXPECT_EQ(stats().breakdowns() + toiletBreakdowns - stats().repairs(), fixes->currentActiveFixAreas + toiletsBroken);
    for (Autopilot::Job job : {Autopilot::Job::Desk, Autopilot::Job::Ride, Autopilot::Job::Collect, Autopilot::Job::Repair})
        EXPECT_TRUE(jobs_.count(job)) << Autopilot::JobName(job);
}

void AutopilotParkTest::NoMoneyIsCreatedOrLost() {
    game::Player* player = game::Player::Instance(*runtime_);
    ASSERT_NE(player, nullptr);
    long long piles = 0;
    eng::KeyValueStore& store = runtime_->store();
    for (game::MoneyBlock* pile : scene().FindAll<game::MoneyBlock>(true)) {
        piles += pile->moneyValue;
        const std::string key = std::to_string(pile->object().id());
        ASSERT_TRUE(store.HasKey(key)) << pile->object().name();
        EXPECT_EQ(store.GetInt(key, -1), pile->moneyValue) << pile->object().name();
    }
    ASSERT_TRUE(store.HasKey("money"));
    EXPECT_EQ(store.GetInt("money", -1), player->money);
    EXPECT_GT(stats().moneyPaid(), 0);
    EXPECT_GT(stats().moneyCollected(), 0);
    // The pilot buys the hosts it can afford: what it paid into pads left the wallet.
    const long long spentOnPads = PaidIntoPads() - padsAtStart_;
    EXPECT_EQ(player->money + piles + spentOnPads, walletAtStart_ + pilesAtStart_ + stats().moneyPaid());
    EXPECT_EQ(player->money + spentOnPads, walletAtStart_ + stats().moneyCollected());
}

void AutopilotParkTest::EveryAdmittedCustomerIsQueuedRidingWalkingOrGone() {
    auto* reception = scene().FindFirst<game::Reception>();
    auto* manager = scene().FindFirst<game::CustomerManager>();
    ASSERT_NE(reception, nullptr);
    ASSERT_NE(manager, nullptr);
    std::set<const game::Customer*> atDesk, inRide;
    for (const auto& c : reception->customers)
        if (c) atDesk.insert(c.get());
    for (game::RideCycle* ride : scene().FindAll<game::RideCycle>()) {
        for (const auto& c : ride->lineCustomers)
            if (c) inRide.insert(c.get());
        for (const auto& c : ride->activeCustomers)
            if (c) inRide.insert(c.get());
    }
    // Side activities hold customers the same way: waiting at a stand, at or in the toilet.
    for (game::FoodStand* stand : scene().FindAll<game::FoodStand>())
        for (const auto& c : stand->lineCustomers)
            if (c) inRide.insert(c.get());
    for (game::PortableToilet* toilet : scene().FindAll<game::PortableToilet>()) {
        for (const auto& c : toilet->lineCustomers)
            if (c) inRide.insert(c.get());
        if (toilet->activeCustomer) inRide.insert(toilet->activeCustomer.get());
    }
    std::set<const eng::Transform*> exits;
    for (const auto& p : manager->leavePoints) exits.insert(p.get());

    long long admittedAlive = 0;
    const auto customers = scene().FindAll<game::Customer>(true);
    for (const game::Customer* c : customers) {
        if (atDesk.count(c)) continue;
        ++admittedAlive;
        if (inRide.count(c)) continue;
        // Neither queued nor riding: let off a ride and on its way out, not yet there.
        const auto* walk = c->GetComponent<game::AgentController>();
        ASSERT_NE(walk, nullptr);
        EXPECT_TRUE(exits.count(walk->destinationTransform.get())) << "customer " << c->object().id() << " is lost";
        EXPECT_FALSE(walk->ReachedPosition()) << "customer " << c->object().id() << " stands at an exit";
    }
    EXPECT_GT(stats().customersRemoved(), 0);
    EXPECT_EQ(stats().admissions(), admittedAlive + stats().customersRemoved());
    EXPECT_EQ(stats().customersCreated(), static_cast<long long>(customers.size()) + stats().customersRemoved());
}

void AutopilotParkTest::TheFlyingMoneyComesBackToASmallPool() {
    auto* pool = scene().FindFirst<game::MoneyPoolManager>();
    ASSERT_NE(pool, nullptr);
    // Every collection launches at most one burst's worth; pieces that land are lent again. The
    // two stands' piles lie a few steps apart, so a keeper collecting both has two bursts in the
    // air at once, and ten minutes of collecting never needs more than that.
    constexpr std::size_t kBurstsInTheAir = 2;
    EXPECT_LE(pool->pooledObjects.size(), kBurstsInTheAir * static_cast<std::size_t>(game::MoneyBlock::kMaxFlyingPieces));
    // The player steps off the piles and waits: whatever is still in the air lands on it,
    // and a piece left standing (on a pile or anywhere) is one the pool has lost.
    game::Player::Instance(*runtime_)->transform().SetPosition(playerStart_);
    runtime_->RunFor(kLandingTime);
    for (const auto& piece : pool->pooledObjects) {
        ASSERT_TRUE(piece);
        EXPECT_FALSE(piece->activeSelf()) << "piece " << piece->id() << " stands at " << piece->transform().position().x
                                          << ", " << piece->transform().position().z;
    }
}

}  // namespace
}  // namespace app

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
#include "game/progression/MoneyBlock.h"
#include "game/rides/RideCycle.h"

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
        runtime_ = CreateGame(options);
        Autopilot pilot(*runtime_);

        // The money before the first frame, from a fresh save: the level's own amounts.
        walletAtStart_ = game::Player::Instance(*runtime_)->money;
        for (game::MoneyBlock* pile : scene().FindAll<game::MoneyBlock>(true)) pilesAtStart_ += pile->moneyValue;
        std::vector<eng::Ref<game::RideCycle>> rides;
        for (game::RideCycle* ride : scene().FindAll<game::RideCycle>()) rides.push_back(ride->RefAs<game::RideCycle>());

        while (runtime_->time().unscaledTime() < kSeconds - eng::Time::kTolerance) {
            pilot.BeforeFrame();
            jobs_.insert(pilot.job());
            runtime_->RunFrame(eng::Runtime::kHeadlessFrameTime);
            for (const auto& ref : rides) {
                game::RideCycle* ride = ref.get();
                if (!ride) continue;
                RideWatch& w = rides_[ride->object().name()];
                if (w.wasActive && !ride->isActive) ++w.runsEnded;
                w.wasActive = ride->isActive;
                w.brokenAtEnd = ride->IsBroken();
            }
        }
    }
    void TearDown() override {
        runtime_.reset();
        fs::remove_all(dir_);
    }

    eng::Scene& scene() { return runtime_->scene(); }
    const game::ParkStats& stats() { return game::ParkStats::Of(*runtime_); }

    void EveryRideRanAndABreakdownWasRepaired();
    void NoMoneyIsCreatedOrLost();
    void EveryAdmittedCustomerIsQueuedRidingWalkingOrGone();

    fs::path dir_;
    std::unique_ptr<eng::Runtime> runtime_;
    long long walletAtStart_ = 0;
    long long pilesAtStart_ = 0;
    std::map<std::string, RideWatch> rides_;
    std::set<Autopilot::Job> jobs_;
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
}

void AutopilotParkTest::EveryRideRanAndABreakdownWasRepaired() {
    for (const char* name : {"Carousel", "FlyingCarpet", "FreeFall"}) {
        ASSERT_TRUE(rides_.count(name)) << name << " is not in the park";
        EXPECT_GE(rides_[name].runsEnded, 2) << name;
        // The report's own counts agree with what the run was seen doing.
        const auto counted = stats().rides().find(name);
        EXPECT_TRUE(counted != stats().rides().end()) << name << " never reported a boarding";
        if (counted == stats().rides().end()) continue;
        EXPECT_EQ(counted->second.runs, rides_[name].runsEnded + (rides_[name].brokenAtEnd ? 1 : 0)) << name;
        EXPECT_GE(counted->second.boardings, counted->second.runs) << name;
    }
    EXPECT_GE(stats().repairs(), 1);
    // Every granted breakdown is either repaired or still waiting for its repair.
    auto* fixes = scene().FindFirst<game::FixAreaManager>();
    ASSERT_NE(fixes, nullptr);
    EXPECT_EQ(stats().breakdowns() - stats().repairs(), fixes->currentActiveFixAreas);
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
    EXPECT_EQ(player->money + piles, walletAtStart_ + pilesAtStart_ + stats().moneyPaid());
    EXPECT_EQ(player->money, walletAtStart_ + stats().moneyCollected());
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

}  // namespace
}  // namespace app

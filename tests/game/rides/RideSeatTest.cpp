#include "game/rides/FerrisWheelSeat.h"
#include "game/rides/GondolaSeat.h"
#include "game/rides/HorrorTrainSeat.h"
#include "tests/game/rides/RideFixture.h"

namespace game {
namespace {

using namespace test::rides;
using test::AgentOf;
using test::DestinationOf;
using test::RideFixture;
using test::RideParkOptions;

// Related objects take ids just above their owner's, so ids added here must stay clear of those
// ranges. The Ferris seat 8100 owns sit point 8101 and boarding point 8102, and the carriage 8210
// owns track points 8211 to 8214.
constexpr int kGondolaSeat = 8000, kFerrisSeat = 8100, kTrainSeat = 8200, kTrainCarriage = 8210;
// Offsets: the seat point (on the seat, high up) and the boarding point on the ground.
constexpr int kSit = 1, kWalk = 2;

// Creates the sit point as a child of the seat, 3 units up, but only refers to the boarding point.
// The caller must add an object with id + kWalk to the level, or that reference has no target.
test::json RaisedSeat(int id, const std::string& type, eng::Vec3 at) {
    return {{"id", id}, {"name", type}, {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", type}, {"sitPosition", test::Ref(id + kSit)}, {"walkPosition", test::Ref(id + kWalk)}}}},
            {"children", {{{"id", id + kSit}, {"name", "Sit"}, {"position", {0, 3, 0}}}}}};
}

class RideSeatTest : public RideFixture {
protected:
    void LoadWithSeats(float sideActivityChance = 0) {
        RideParkOptions o;
        o.withFlyingCarpet = o.withFreeFall = false;
        o.park.sideActivityChance = sideActivityChance;
        test::json level = test::RidePark(o);
        level["objects"].push_back(RaisedSeat(kGondolaSeat, "GondolaSeat", {5, 0, -25}));
        level["objects"].push_back(test::Point(kGondolaSeat + kWalk, "Boarding", {5, 0, -22}));
        level["objects"].push_back(RaisedSeat(kFerrisSeat, "FerrisWheelSeat", {8, 0, -25}));
        level["objects"].push_back(test::Point(kFerrisSeat + kWalk, "Boarding", {8, 0, -22}));
        level["objects"].push_back({{"id", kTrainSeat}, {"name", "TrainSeat"}, {"position", {11, 0, -25}},
                                    {"components", {{{"type", "HorrorTrainSeat"}, {"sitPosition", test::Ref(kTrainSeat + kSit)},
                                                     {"carriage", test::Ref(kTrainCarriage)}}}},
                                    {"children", {{{"id", kTrainSeat + kSit}, {"name", "Sit"}}}}});
        // The seat's carriage, standing still at its station throughout.
        test::json carriage = {{"type", "HorrorTrainCarriage"}, {"horrorTrainSeats", {test::Ref(kTrainSeat)}}};
        const char* points[] = {"entryTurnPos", "entryPos", "exitPos", "exitTurnPos"};
        for (int i = 0; i < 4; ++i) {
            level["objects"].push_back(test::Point(kTrainCarriage + 1 + i, points[i], {14, 0, -25.0f - 2.0f * i}));
            carriage[points[i]] = test::Ref(kTrainCarriage + 1 + i);
        }
        level["objects"].push_back({{"id", kTrainCarriage}, {"name", "Carriage"}, {"position", {14, 0, -25}},
                                    {"components", nlohmann::json::array({carriage})}});
        test::RegisterRideTestComponents(t.runtime.registry());
        t.LoadLevel(level);
        t.Frames(1);
    }
    // Gives the seat a customer standing a few metres off and steps until it is ready.
    Customer& Board(RideSeat& seat, eng::Vec3 from) {
        Customer& c = Spawn(from);
        seat.GetCustomer(c);
        EXPECT_TRUE(t.RunUntil([&] { return seat.isReady; }, 5.0));
        return c;
    }
};

// Seats boarded from the ground put the rider in place in the very frame it arrives; the
// Ferris wheel lets it off back on the ground, the gondola where the seat is.
TEST_F(RideSeatTest, GroundBoardedSeatsSeatAtOnceAndLetOffWhereTheirRideSaysSo) {
    LoadWithSeats();
    for (int id : {kGondolaSeat, kFerrisSeat}) {
        RideSeat& seat = Get<RideSeat>(id);
        // Each customer starts straight in line with its seat, 4 units short of the boarding point
        // at z = -22.
        Customer& c = Spawn({id == kGondolaSeat ? 5.0f : 8.0f, 0, -18});
        seat.GetCustomer(c);
        EXPECT_EQ(DestinationOf(c), &Obj(id + kWalk).transform());
        // Frame numbers, with 0 meaning not yet seen. The parent is looked at before isReady in
        // the same pass, so equal numbers prove both happened in one frame.
        std::uint64_t seated = 0, ready = 0;
        for (int i = 0; i < 5 * 60 && !ready; ++i) {
            t.Frames(1);
            if (!seated && c.transform().parent()) seated = t.frame();
            if (seat.isReady) ready = t.frame();
        }
        ASSERT_NE(ready, 0u) << id;
        EXPECT_EQ(ready, seated) << id;
        EXPECT_EQ(c.transform().parent(), &Obj(id + kSit).transform());
        EXPECT_LT(glm::distance(c.transform().position(), Obj(id + kSit).transform().position()), 1e-4f);
        EXPECT_EQ(c.animController->currentState, AnimState::Sit);
        EXPECT_FALSE(AgentOf(c).agent->enabled());

        seat.RemoveCustomers();
        const eng::Vec3 expected = id == kFerrisSeat ? Obj(id + kWalk).transform().position()
                                                     : Obj(id + kSit).transform().position();
        // Switched back on, the agent stands the rider on the ground below that spot.
        const eng::Vec3 at = c.transform().position();
        EXPECT_LT(glm::distance(eng::Vec2(at.x, at.z), eng::Vec2(expected.x, expected.z)), 1e-3f) << id;
        EXPECT_EQ(c.transform().parent(), nullptr);
        EXPECT_TRUE(AgentOf(c).agent->enabled());
        EXPECT_FALSE(seat.activeCustomer);
        EXPECT_FALSE(seat.isReady);
    }
}

struct ReleaseCase {
    float chance;
    bool toStand;
};

class ReleaseTest : public RideSeatTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, ALetOffRiderGoesToTheDispatcher) {
    LoadWithSeats(GetParam().chance);
    t.Seconds(test::kRidesRegistered);  // the stand is registered
    RideSeat& seat = Seat(kCarousel, 0);
    Customer& c = Board(seat, {-14, 0, -14});
    EXPECT_EQ(c.transform().parent(), &Obj(kCarousel + kFirstSitPoint).transform());
    EXPECT_EQ(c.animController->currentState, AnimState::Carousel);
    seat.RemoveCustomers();
    EXPECT_EQ(c.transform().parent(), nullptr);
    EXPECT_TRUE(AgentOf(c).agent->enabled());
    EXPECT_FALSE(seat.activeCustomer);
    EXPECT_FALSE(seat.isReady);
    // Read right after RemoveCustomers, so the hand-over to the stand has to happen within that
    // call.
    EXPECT_EQ(Get<test::TestStand>(test::flow::kStand).received, GetParam().toStand ? 1 : 0);
    if (!GetParam().toStand) {
        EXPECT_EQ(DestinationOf(c), &Obj(test::flow::kLeavePoint).transform());
    }
}

// The two ends of the chance leave nothing to the draw, so each case has a single expected
// outcome.
INSTANTIATE_TEST_SUITE_P(Table, ReleaseTest, ::testing::Values(ReleaseCase{0.0f, false}, ReleaseCase{1.0f, true}));

// A rider switched off while it sits is let go of like one taken out of the park: nobody is
// handed on to a stand that could never serve it, and the seat is free.
TEST_F(RideSeatTest, ARiderSwitchedOffInItsSeatIsNotHandedOn) {
    LoadWithSeats(1.0f);
    t.Seconds(test::kRidesRegistered);  // the stand is registered
    RideSeat& seat = Seat(kCarousel, 0);
    Customer& c = Board(seat, {-14, 0, -14});
    c.object().SetActive(false);
    EXPECT_EQ(seat.Rider(), nullptr);
    seat.RemoveCustomers();
    EXPECT_EQ(Get<test::TestStand>(test::flow::kStand).received, 0);
    EXPECT_EQ(c.transform().parent(), nullptr);
    EXPECT_FALSE(c.object().activeSelf());
    EXPECT_FALSE(seat.activeCustomer);
    EXPECT_FALSE(seat.isReady);
}

TEST_F(RideSeatTest, AFreeSeatHasNobodyToLetOffOrFrighten) {
    LoadWithSeats();
    auto& train = Get<HorrorTrainSeat>(kTrainSeat);
    // Both calls reach a seat with no customer and must leave it free; boarding the same seat
    // further down shows that it still works afterwards.
    train.RemoveCustomers();
    train.AfraidCustomer();
    EXPECT_FALSE(train.activeCustomer);
    Seat(kCarousel, 0).RemoveCustomers();
    t.Frames(2);
    EXPECT_FALSE(Seat(kCarousel, 0).isReady);

    Customer& c = Board(train, {11, 0, -21});
    EXPECT_EQ(c.animController->currentState, AnimState::Sit);
    train.AfraidCustomer();
    EXPECT_EQ(c.animController->currentState, AnimState::SitAfraid);
}

// A rider let off before it sat (its carriage came home while it was still walking in, or in
// the middle of its hop) belongs to the seat no more: wherever it next stops, it stays there,
// and the hop does not carry it on.
struct EarlyLetOffCase {
    const char* name;
    bool hopping;  // let off mid-hop; otherwise on its way to the seat
};

class EarlyLetOffTest : public RideSeatTest, public ::testing::WithParamInterface<EarlyLetOffCase> {};

TEST_P(EarlyLetOffTest, TheSeatLetsGoOfItsRiderForGood) {
    LoadWithSeats();
    auto& seat = Get<HorrorTrainSeat>(kTrainSeat);
    Customer& c = Spawn({11, 0, -19});
    seat.GetCustomer(c);
    if (GetParam().hopping) ASSERT_TRUE(t.RunUntil([&] { return c.transform().parent() != nullptr; }, 5.0));
    else t.Seconds(0.5);
    ASSERT_FALSE(seat.isReady);
    seat.RemoveCustomers();
    EXPECT_FALSE(seat.activeCustomer);
    EXPECT_EQ(c.transform().parent(), nullptr);

    // Somewhere a few steps off to go and stop at, in place of the exit.
    eng::Transform& spot = Obj(kGondolaSeat + kWalk).transform();
    AgentOf(c).SetAgentDestination(spot, AnimState::Walk, AnimState::Idle);
    ASSERT_TRUE(t.RunUntil([&] { return AgentOf(c).ReachedPosition(); }, 8.0));
    t.Seconds(0.5);
    EXPECT_EQ(c.transform().parent(), nullptr);
    EXPECT_LT(glm::distance(c.transform().position(), spot.position()), 1.0f);
    EXPECT_EQ(c.animController->currentState, AnimState::Idle);
    EXPECT_TRUE(AgentOf(c).agent->enabled());
    EXPECT_FALSE(seat.activeCustomer);
    EXPECT_FALSE(seat.isReady);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlyLetOffTest,
                         ::testing::Values(EarlyLetOffCase{"OnItsWay", false}, EarlyLetOffCase{"MidHop", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace game

#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/characters/Customer.h"
#include "game/progression/MoneyBlock.h"
#include "tests/game/rides/BumperCarsLevel.h"
#include "tests/game/rides/RideFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace game {
namespace {

using nlohmann::json;
using test::ArenaOptions;
using test::kRidesRegistered;
using test::CarSpot;
namespace arena = test::arena;
namespace rides = test::rides;

// Counts the solid hits told to its object.
class HitProbe : public eng::Component {
public:
    int hits = 0;
    void OnCollide(eng::Collision&) override { ++hits; }
};

bool Unset(const eng::Quat& q) { return q.w == 0 && q.x == 0 && q.y == 0 && q.z == 0; }
// [Units: degrees] The heading about the vertical, in [0, 360).
float Yaw(const eng::Transform& t) { return t.eulerAngles().y; }
float YawGap(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class BumperCarsTest : public test::RideFixture {
protected:
    // [Units: s] One physics step per frame, so each Step() is one world step.
    static constexpr double kStep = 0.02;
    // [Units: m] How far a car may be pressed into the floor in a crash.
    static constexpr float kFloorGive = 0.2f;

    void LoadArena(const ArenaOptions& a) {
        test::RegisterRideTestComponents(t.runtime.registry());
        t.runtime.registry().Add<HitProbe>("HitProbe");
        json level = test::BumperCarsPark(a);
        for (auto& obj : level["objects"])
            if (obj["id"].get<int>() >= arena::kBase + arena::kFirstWall &&
                obj["id"].get<int>() < arena::kBase + arena::kFirstWall + 4)
                obj["components"].push_back({{"type", "HitProbe"}});
        t.LoadLevel(level);
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) t.runtime.RunFrame(kStep);
    }
    BumperCar& Car(int i) { return Get<BumperCar>(arena::kBase + rides::kFirstSeat + i); }
    eng::Transform& CarAt(int i) { return Car(i).transform(); }
    BumperCars& Arena() { return Get<BumperCars>(arena::kBase); }
    HitProbe& WallProbe(int wall) { return Get<HitProbe>(arena::kBase + arena::kFirstWall + wall); }
    static ArenaOptions OneCar(CarSpot spot) {
        ArenaOptions a;
        a.cars = {spot};
        a.ride.seats = a.ride.activeSeats = 1;
        return a;
    }
    // Inside the walls, on the floor (a hard crash may press it in a little for a step) and
    // standing upright.
    bool InArenaAndUpright(int i) {
        const eng::Vec3 p = CarAt(i).position() - arena::kCentre;
        const float limit = arena::kHalfSide + 0.01f;
        const eng::Vec3 up = CarAt(i).rotation() * eng::Vec3(0, 1, 0);
        return std::abs(p.x) < limit && std::abs(p.z) < limit && p.y > -kFloorGive && p.y < arena::kWallHeight && up.y > 0.999f;
    }
};

// --- driving ---------------------------------------------------------------------------

TEST_F(BumperCarsTest, ADrivingCarPicksUpSpeedThenGoesAtItsSpeedAlongItsForward) {
    ArenaOptions a = OneCar({{-4, 0, 0}, 90});  // facing east
    a.carFriction = 0;  // the floor would take a little every step
    a.carDamping = 0;
    LoadArena(a);
    Step(5);  // settled on the floor
    Car(0).move = true;
    Step();
    EXPECT_NEAR(Car(0).rb->velocity().x, Car(0).acceleration * kStep, 1e-3f) << "it picks up speed at its acceleration";
    // Up to speed, and a step more.
    Step(static_cast<int>(std::ceil(Car(0).speed / Car(0).acceleration / kStep)) + 1);
    const eng::Vec3 from = CarAt(0).position();
    Step(10);
    const eng::Vec3 moved = CarAt(0).position() - from;
    EXPECT_NEAR(moved.x, 10 * 10 * kStep, 0.02f);
    EXPECT_NEAR(moved.z, 0, 1e-3f);
    EXPECT_NEAR(Car(0).rb->velocity().x, 10, 0.05f);
    EXPECT_NEAR(YawGap(Yaw(CarAt(0)), 90), 0, 0.01f) << "no heading picked: it drives straight on";
}

struct TurnCase {
    float rotationSpeed;  // [Units: 1/s]
    float fraction;       // of the way towards the target covered in one step of 0.02 s
};

class TurnTest : public BumperCarsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, EachStepTurnsTheCarAShareOfTheWayTowardsItsTarget) {
    ArenaOptions a = OneCar({{0, 0, 0}, 0});
    a.speed = 0;
    a.rotationSpeed = GetParam().rotationSpeed;
    LoadArena(a);
    Step(5);
    Car(0).move = true;
    const eng::Quat to = eng::EulerToQuat(eng::Vec3(0, 90, 0));
    Car(0).targetRotation = to;
    Step();
    // The normalised blend of the two rotations at that share, worked out here from the angles.
    const float f = GetParam().fraction;
    const float half = glm::radians(45.0f);
    const float expected = glm::degrees(2 * std::atan2(f * std::sin(half), (1 - f) + f * std::cos(half)));
    EXPECT_NEAR(YawGap(Yaw(CarAt(0)), 0), expected, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Table, TurnTest, ::testing::Values(TurnCase{2, 0.04f}, TurnCase{50, 1}, TurnCase{1000, 1}));

// Until its first change of direction the car's target is the all-zero rotation: turning
// towards that would swing it round to face +Z (at once at a fraction of 1, a little every
// step at 0.04). It must keep its heading.
TEST_P(TurnTest, WithoutATargetYetTheCarKeepsItsHeading) {
    ArenaOptions a = OneCar({{-4, 0, 0}, 90});
    a.carFriction = 0;  // no drag from the floor to twist it either
    a.rotationSpeed = GetParam().rotationSpeed;
    LoadArena(a);
    Step(5);
    Car(0).move = true;
    Step(40);
    EXPECT_TRUE(Unset(Car(0).targetRotation));
    EXPECT_NEAR(YawGap(Yaw(CarAt(0)), 90), 0, 0.01f);
    EXPECT_GT(CarAt(0).position().x - arena::kCentre.x, -4 + 3) << "drove east";
}

// --- direction changes -----------------------------------------------------------------

TEST_F(BumperCarsTest, DirectionChangesStartAfterFiveRealSecondsAndRepeatAtEachCarsOwnInterval) {
    ArenaOptions a;
    a.speed = 0;  // parked where they stand, far enough apart to turn on the spot without a hit
    a.cars = {{{-3, 0, -3}, 0}, {{3, 0, -3}, 0}, {{-3, 0, 3}, 0}, {{3, 0, 3}, 0}};
    LoadArena(a);
    // Game time runs twice as fast: the first delay still takes five seconds on the clock,
    // the repeats follow game time.
    t.runtime.time().SetTimeScale(2);
    for (int i = 0; i < 4; ++i) Car(i).move = true;
    std::vector<std::vector<double>> realAt(4), gameAt(4);
    std::vector<eng::Quat> last(4, eng::Quat(0, 0, 0, 0));
    const eng::Time& clock = t.runtime.time();
    while (clock.unscaledTime() < 15) {
        t.Frames(1);
        for (int i = 0; i < 4; ++i) {
            if (Car(i).targetRotation == last[i]) continue;
            last[i] = Car(i).targetRotation;
            realAt[i].push_back(clock.unscaledTime());
            gameAt[i].push_back(clock.time());
        }
    }
    std::vector<float> intervals;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float r = Car(i).changeInterval();
        EXPECT_GE(r, BumperCar::kMinChangeInterval);
        EXPECT_LE(r, BumperCar::kMaxChangeInterval);
        intervals.push_back(r);
        ASSERT_GE(realAt[i].size(), 3u);
        EXPECT_GE(realAt[i][0], 5.0 - 1e-6);
        EXPECT_LE(realAt[i][0], 5.0 + 2.5 / 60) << "the first change comes at once";
        // Then every r of game time: 20 game seconds after the first hold 20 / r more.
        for (std::size_t k = 1; k < gameAt[i].size(); ++k)
            EXPECT_NEAR(gameAt[i][k] - gameAt[i][k - 1], r, 2.0 / 60 + 1e-6) << "change " << k;
        EXPECT_EQ(gameAt[i].size(), 1 + static_cast<std::size_t>((clock.time() - gameAt[i][0]) / r));
    }
    // Each car drew its own interval.
    std::sort(intervals.begin(), intervals.end());
    EXPECT_EQ(std::adjacent_find(intervals.begin(), intervals.end()), intervals.end());
}

// A whole run through the real loop, hashed: every car's interval, place and heading. The
// cars' headings come from the seeded random source, and the physics steps in a fixed order.
TEST_F(BumperCarsTest, TheSameSeedGivesTheSameRunTwice) {
    auto run = [](std::uint64_t seed) {
        eng::test::TestRuntime rt(seed);
        test::RegisterRideTestComponents(rt.runtime.registry());
        ArenaOptions a;
        a.ride.host = true;
        rt.LoadLevel(test::BumperCarsPark(a));
        rt.Seconds(kRidesRegistered);
        auto tmpl = rt.runtime.System<eng::TemplateLibrary>().Find("Customer");
        auto* ride = rt.scene().FindById(arena::kBase)->GetComponent<BumperCars>();
        for (int i = 0; i < 4; ++i) {
            const eng::Vec3 at = rt.scene().FindById(arena::kBase + rides::kFirstLinePoint + i)->transform().position();
            ride->GetCustomer(*eng::LevelLoader::Instantiate(rt.runtime, *tmpl, nullptr, &at, nullptr).GetComponent<Customer>());
        }
        rt.Seconds(30);  // boarding, ten seconds of driving with changes and hits, coasting
        std::uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](float v) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
        };
        for (int i = 0; i < 4; ++i) {
            const auto* car = rt.scene().FindById(arena::kBase + rides::kFirstSeat + i)->GetComponent<BumperCar>();
            const eng::Vec3 p = car->transform().position();
            const eng::Quat q = car->transform().rotation();
            for (float v : {car->changeInterval(), p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(v);
        }
        EXPECT_GE(ride->useCount, 1) << "the run ended";
        return hash;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

struct WallCase {
    bool marked;
};

class WallTest : public BumperCarsTest, public ::testing::WithParamInterface<WallCase> {};

// Collisions are reported one step after the bodies first meet; the marked wall's turn comes
// in the step that reports it, the unmarked one's not until the car's next repeating change.
TEST_P(WallTest, ACarTurnsAwayFromAMarkedWallInTheStepTheHitIsReported) {
    ArenaOptions a = OneCar({{2, 0, 0}, 90});  // 1.55 m short of the east wall, facing it
    if (!GetParam().marked) a.unmarkedWall = arena::kEast;
    LoadArena(a);
    Step(5);
    Car(0).move = true;
    int reportedAt = -1;
    for (int i = 0; i < 100 && reportedAt < 0; ++i) {
        ASSERT_TRUE(Unset(Car(0).targetRotation)) << "turned before the hit, step " << i;
        Step();
        if (WallProbe(arena::kEast).hits > 0) reportedAt = i;
    }
    ASSERT_GE(reportedAt, 0) << "never hit the wall";
    EXPECT_EQ(Unset(Car(0).targetRotation), !GetParam().marked);
    if (!GetParam().marked) {
        Step(50);  // still inside the first five seconds: no repeating change yet
        EXPECT_TRUE(Unset(Car(0).targetRotation));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WallTest, ::testing::Values(WallCase{true}, WallCase{false}));

TEST_F(BumperCarsTest, TwoCarsThatCollideBothTurn) {
    ArenaOptions a;
    a.cars = {{{-2, 0, 0}, 90}, {{2, 0, 0}, 270}};
    a.ride.seats = a.ride.activeSeats = 2;
    LoadArena(a);
    Step(5);
    Car(0).move = Car(1).move = true;
    int steps = 0;
    while (Unset(Car(0).targetRotation) && Unset(Car(1).targetRotation) && steps++ < 100) Step();
    EXPECT_FALSE(Unset(Car(0).targetRotation));
    EXPECT_FALSE(Unset(Car(1).targetRotation));
    EXPECT_LT(glm::length(CarAt(0).position() - CarAt(1).position()), arena::kCarSize.z + 0.2f) << "they met";
}

TEST_F(BumperCarsTest, AParkedOrCoastingCarIsNeverTurnedByTheRepeatsOrAWall) {
    ArenaOptions a;
    LoadArena(a);
    Step(5);
    Car(0).rb->SetVelocity(eng::Vec3(0, 0, 6));  // coasting north into the marked wall
    const int hitsBefore = WallProbe(arena::kNorth).hits;
    t.Seconds(12);  // past the first delay and several repeats
    EXPECT_GT(WallProbe(arena::kNorth).hits, hitsBefore) << "the coasting car reached the wall";
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Unset(Car(i).targetRotation)) << i;
        EXPECT_GT(Car(i).changeInterval(), 0) << "the repeats were running";
    }
}

// --- the run ---------------------------------------------------------------------------

TEST_F(BumperCarsTest, ARunDrivesEveryCarThenLetsEachRiderOffWhereItsCarStands) {
    ArenaOptions a;
    a.ride.host = true;
    LoadArena(a);
    t.Seconds(kRidesRegistered);
    std::vector<eng::Vec3> start;
    for (int i = 0; i < 4; ++i) start.push_back(CarAt(i).position());
    std::vector<Customer*> riders = Feed(arena::kBase, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Car(0).move; }, 20)) << "never started";
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Car(i).move) << i;
    EXPECT_EQ(Paid(arena::kBase), 4 * arena::kBumperCarsValue);
    const double started = t.runtime.time().time();
    ASSERT_TRUE(t.RunUntil([&] { return !Car(0).move; }, 11));
    EXPECT_NEAR(t.runtime.time().time() - started, BumperCars::kDriveDuration, 2.0 / 60);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Car(i).move);
        EXPECT_FALSE(Car(i).activeCustomer);
        EXPECT_EQ(riders[static_cast<std::size_t>(i)]->transform().parent(), nullptr) << "let off";
        const eng::Vec3 gap = riders[static_cast<std::size_t>(i)]->transform().position() - CarAt(i).position();
        EXPECT_LT(std::hypot(gap.x, gap.z), 1.0f) << "where its car stands";
        EXPECT_GT(glm::length(CarAt(i).position() - start[static_cast<std::size_t>(i)]), 1.0f) << "the car drove";
        EXPECT_TRUE(InArenaAndUpright(i));
    }
    EXPECT_FALSE(Arena().isActive);
}

TEST_F(BumperCarsTest, TheActiveCarsAreTheOnesSwitchedOnInListOrder) {
    ArenaOptions a;
    a.ride.activeSeats = 2;
    LoadArena(a);
    std::vector<eng::Ref<BumperCar>> active = Arena().GetActiveBumperCars();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].get(), &Car(0));
    EXPECT_EQ(active[1].get(), &Car(1));
    Car(3).object().SetActive(true);
    active = Arena().GetActiveBumperCars();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[2].get(), &Car(3));
}

struct BoardingCase {
    bool walkersPassCars;
    bool carsShoved;
};

class BoardingTest : public BumperCarsTest, public ::testing::WithParamInterface<BoardingCase> {};

// The cars stay where the run left them and the next riders board there. A customer walks
// to the middle of its car: unless walkers pass through cars it shoves the car it boards.
TEST_P(BoardingTest, TheNextRidersBoardWhereTheCarsCameToRest) {
    ArenaOptions a;
    a.ride.host = true;
    a.walkersPassCars = GetParam().walkersPassCars;
    LoadArena(a);
    t.Seconds(kRidesRegistered);
    Feed(arena::kBase, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Car(0).move; }, 20));
    ASSERT_TRUE(t.RunUntil([&] { return !Arena().isActive; }, 12));
    // Let the cars coast to rest, then send the next four.
    ASSERT_TRUE(t.RunUntil([&] {
        for (int i = 0; i < 4; ++i)
            if (glm::length(Car(i).rb->velocity()) > 0.02f) return false;
        return true;
    }, 30));
    std::vector<eng::Vec3> rest;
    for (int i = 0; i < 4; ++i) rest.push_back(CarAt(i).position());
    std::vector<Customer*> next = Feed(arena::kBase, 4);
    bool shoved = false;
    auto allSeated = [&] {
        for (int i = 0; i < 4; ++i)
            if (glm::length(CarAt(i).position() - rest[static_cast<std::size_t>(i)]) > 0.05f) shoved = true;
        return Car(0).isReady && Car(1).isReady && Car(2).isReady && Car(3).isReady;
    };
    ASSERT_TRUE(t.RunUntil(allSeated, 30));
    EXPECT_EQ(shoved, GetParam().carsShoved);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(next[static_cast<std::size_t>(i)]->transform().parent(), Car(i).sitPosition.get()) << i;
}

// Riders are let off inside their cars' hulls and walk out from there: unless walkers pass
// through cars, each pushes its car out from under itself. The cars neither drive nor turn
// through the run here, so any move is a shove.
TEST_P(BoardingTest, RidersLetOffInsideTheirCarsWalkOutWithoutShovingThem) {
    ArenaOptions a;
    a.ride.host = true;
    a.speed = 0;
    a.rotationSpeed = 0;  // nor turning into each other on the spot
    a.walkersPassCars = GetParam().walkersPassCars;
    LoadArena(a);
    t.Seconds(kRidesRegistered);
    std::vector<Customer*> riders = Feed(arena::kBase, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Car(0).move; }, 20));
    std::vector<eng::Vec3> parked;
    for (int i = 0; i < 4; ++i) parked.push_back(CarAt(i).position());
    ASSERT_TRUE(t.RunUntil([&] { return !Car(0).move; }, 11));
    t.Seconds(3);  // the riders walk off to the exit
    bool shoved = false;
    for (int i = 0; i < 4; ++i)
        if (glm::length(CarAt(i).position() - parked[static_cast<std::size_t>(i)]) > 0.05f) shoved = true;
    EXPECT_EQ(shoved, GetParam().carsShoved);
    for (std::size_t i = 0; i < riders.size(); ++i)
        EXPECT_GT(glm::length(riders[i]->transform().position() - parked[i]), 0.5f) << "rider " << i << " walked away";
}

INSTANTIATE_TEST_SUITE_P(Table, BoardingTest, ::testing::Values(BoardingCase{true, false}, BoardingCase{false, true}));

// --- level checks ----------------------------------------------------------------------

struct CarCheckCase {
    const char* name;
    void (*spoil)(ArenaOptions&);
    const char* expected;
};

class CarCheckTest : public BumperCarsTest, public ::testing::WithParamInterface<CarCheckCase> {};

TEST_P(CarCheckTest, ACarThatCouldNeverDriveOrSeatIsALevelError) {
    ArenaOptions a = OneCar({{0, 0, 0}, 0});
    GetParam().spoil(a);
    try {
        LoadArena(a);
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarCheckTest,
    ::testing::Values(CarCheckCase{"BodyUnset", [](ArenaOptions& a) { a.carBodyUnset = true; }, "rb: expected the car's rigid body"},
                      CarCheckCase{"BodyOnAChild", [](ArenaOptions& a) { a.carBodyOnChild = true; }, "on the car's own object"},
                      CarCheckCase{"Kinematic", [](ArenaOptions& a) { a.carKinematic = true; }, "a dynamic rigid body"},
                      CarCheckCase{"OnlyATrigger", [](ArenaOptions& a) { a.carColliderIsTrigger = true; }, "a solid collider"},
                      CarCheckCase{"NoSeatPoint", [](ArenaOptions& a) { a.carSitUnset = true; }, "sitPosition"}),
    [](const ::testing::TestParamInfo<CarCheckCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game

#include "game/rides/FerrisWheel.h"
#include "tests/game/rides/RideFixture.h"

#include <cmath>

namespace game {
namespace {

using namespace test::rides;
using test::RideFixture;
using test::RideParkOptions;

constexpr int kW = kFerrisWheel;

RideParkOptions WheelOnly(int seats = 4, float axleYaw = 0) {
    RideParkOptions o;
    o.withFerrisWheel = true;
    o.withFlyingCarpet = o.withFreeFall = false;
    o.ferrisWheel.host = true;
    o.ferrisWheel.seats = o.ferrisWheel.activeSeats = seats;
    o.ferrisWheel.partYaw = axleYaw;
    return o;
}

class FerrisWheelTest : public RideFixture {
protected:
    FerrisWheel& Wheel() { return Get<FerrisWheel>(kW); }
    eng::Transform& WheelPart() { return Obj(kW + kPart).transform(); }
    // [Units: degrees] The wheel's turn about its axle, in [0, 360).
    float WheelAngle() { return WheelPart().localEulerAngles().z; }
    eng::Transform& Cabin(int i) { return Obj(kW + kFirstSeat + i).transform(); }
    static float Tilt(const eng::Transform& cabin) {
        return glm::degrees(std::acos(std::clamp(glm::dot(cabin.up(), eng::kUp), -1.0f, 1.0f)));
    }
    void TurnWheelBy(float degrees) {
        WheelPart().SetLocalRotation(WheelPart().localRotation() * glm::angleAxis(glm::radians(degrees), eng::kForward));
    }
    static float DeltaDegrees(float from, float to) { return std::fmod(to - from + 540.0f, 360.0f) - 180.0f; }

    struct Turn {
        int steps = 0;
        std::uint64_t lastStep = 0;
        float minStep = 1e9f, maxStep = 0;
    };
    // Steps until the wheel has turned and stopped again, counting its turning steps.
    Turn RecordTurn(double seconds = 20) {
        Turn turn;
        float before = WheelAngle();
        for (int i = 0; i < seconds * 60; ++i) {
            t.Frames(1);
            const float step = DeltaDegrees(before, WheelAngle());
            before = WheelAngle();
            if (std::abs(step) > 1e-4f) {
                ++turn.steps;
                turn.lastStep = t.frame();
                turn.minStep = std::min(turn.minStep, step);
                turn.maxStep = std::max(turn.maxStep, step);
            } else if (turn.steps > 0) {
                break;
            }
        }
        return turn;
    }
};

// Five seconds at 45 degrees a second, one step a frame; the next run turns on from where the
// last one stopped.
TEST_F(FerrisWheelTest, ARunTurnsAboutThreeHundredStepsOfThreeQuartersOfADegreeAndTheNextGoesOnFromThere) {
    Load(WheelOnly());
    Feed(kW, 4);
    const Turn first = RecordTurn();
    EXPECT_NEAR(first.steps, 300, 1);
    EXPECT_NEAR(first.minStep, 0.75f, 1e-3f);
    EXPECT_NEAR(first.maxStep, 0.75f, 1e-3f);
    const float stopped = WheelAngle();
    EXPECT_NEAR(stopped, first.steps * 0.75f, 0.05f);

    ASSERT_TRUE(t.RunUntil([&] { return !Wheel().isActive; }, 5));
    EXPECT_NEAR(WheelAngle(), stopped, 1e-3f);  // stays where it stopped between runs
    Feed(kW, 4);
    const Turn second = RecordTurn();
    EXPECT_NEAR(second.steps, 300, 1);
    EXPECT_NEAR(DeltaDegrees(stopped, WheelAngle()), DeltaDegrees(0, second.steps * 0.75f), 0.05f);
    EXPECT_EQ(Paid(kW), 8 * kFerrisWheelValue);
}

// One rider every 0.2 s from the frame after the last turning step, each back at its boarding
// point; the run ends 0.2 s after the last, and nobody boards meanwhile though the line waits.
TEST_F(FerrisWheelTest, SixSeatsUnloadOneEveryFifthOfASecondAtTheirBoardingPointsThenTheRunEnds) {
    Load(WheelOnly(6));
    auto riders = Feed(kW, 8);
    const Turn turn = RecordTurn();
    ASSERT_GT(turn.steps, 0);

    std::vector<std::uint64_t> released(6, 0);
    std::vector<eng::Vec3> releasedAt(6);
    std::uint64_t ended = 0;
    for (int i = 0; i < 3 * 60 && !ended; ++i) {
        for (int s = 0; s < 6; ++s)
            if (!released[s] && !Seat(kW, s).activeCustomer) {
                released[s] = t.frame();
                releasedAt[s] = riders[s]->transform().position();
            }
        if (!Wheel().isActive) ended = t.frame();
        EXPECT_EQ(Paid(kW), 6 * kFerrisWheelValue);  // the two waiting do not board yet
        t.Frames(1);
    }
    ASSERT_NE(ended, 0u);
    EXPECT_EQ(released[0], turn.lastStep + 1);
    for (int s = 1; s < 6; ++s) EXPECT_NEAR(static_cast<double>(released[s] - released[s - 1]), 12.0, 1.0) << s;
    EXPECT_NEAR(static_cast<double>(ended - released[0]), 72.0, 1.0);
    for (int s = 0; s < 6; ++s) {
        const eng::Vec3 at = releasedAt[s];
        const eng::Vec3 boarding = Obj(kW + kFirstWalkPoint + s).transform().position();
        EXPECT_LT(glm::distance(eng::Vec2(at.x, at.z), eng::Vec2(boarding.x, boarding.z)), 1e-3f) << s;
        EXPECT_EQ(riders[s]->transform().parent(), nullptr);
    }
}

class CabinLevelTest : public FerrisWheelTest, public ::testing::WithParamInterface<float> {};

// Cabins hang upright and keep their heading while the wheel turns, whichever way the axle
// points; before and after a run a tilted wheel tilts them with it.
TEST_P(CabinLevelTest, CabinsHangLevelOnlyWhileTheWheelTurns) {
    const float axleYaw = GetParam();
    Load(WheelOnly(4, axleYaw));
    TurnWheelBy(30);
    t.Frames(2);
    EXPECT_NEAR(Tilt(Cabin(0)), 30, 0.01f);  // no levelling before the run

    Feed(kW, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Get<FerrisWheelCabin>(kW + kFirstSeat).enabled(); }, 5));
    float worstTilt = 0, worstHeading = 0;
    int frames = 0;
    while (Get<FerrisWheelCabin>(kW + kFirstSeat).enabled() && frames < 10 * 60) {
        // Riders hang with their cabins.
        EXPECT_EQ(Seat(kW, 3).activeCustomer->transform().parent(), &Obj(kW + kFirstSitPoint + 3).transform());
        t.Frames(1);
        ++frames;
        for (int i = 0; i < 4; ++i) {
            worstTilt = std::max(worstTilt, Tilt(Cabin(i)));
            worstHeading = std::max(worstHeading, std::abs(DeltaDegrees(axleYaw, Cabin(i).eulerAngles().y)));
        }
    }
    EXPECT_NEAR(frames, 300, 2);
    // At most the one step the wheel takes after a cabin's levelling within a frame.
    EXPECT_LT(worstTilt, 0.76f);
    EXPECT_LT(worstHeading, 0.01f);

    ASSERT_TRUE(t.RunUntil([&] { return !Wheel().isActive; }, 5));
    const float tiltAfter = Tilt(Cabin(0));
    TurnWheelBy(20);
    t.Frames(2);
    EXPECT_NEAR(Tilt(Cabin(0)), tiltAfter + 20, 0.8f);
}

INSTANTIATE_TEST_SUITE_P(Table, CabinLevelTest, ::testing::Values(0.0f, 90.0f));

}  // namespace
}  // namespace game

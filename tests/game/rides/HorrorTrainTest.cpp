#include "game/rides/HorrorTrain.h"
#include "game/rides/HorrorTrainCarriage.h"
#include "tests/game/rides/RideFixture.h"

#include <algorithm>

namespace game {
namespace {

using namespace test::rides;
using test::RideFixture;
using test::RideParkOptions;

constexpr int kH = kHorrorTrain;
constexpr int kFrames = 60;
// [Units: frames] A trip of 5 + 2 + 3 + 5 units at 2.5 units a second.
constexpr int kTripFrames = 6 * kFrames;

RideParkOptions TrainOnly(std::vector<float> tripScale = {1.0f}) {
    RideParkOptions o;
    o.withHorrorTrain = true;
    o.withCarousel = o.withFlyingCarpet = false;
    o.horrorTrain.host = true;
    o.horrorTrain.tripScale = tripScale;
    o.horrorTrain.seats = o.horrorTrain.activeSeats = 4 * static_cast<int>(tripScale.size());
    return o;
}

class HorrorTrainTest : public RideFixture {
protected:
    HorrorTrain& Train() { return Get<HorrorTrain>(kH); }
    static int CarriageId(int c) { return kH + kFirstCarriage + c * kCarriageStride; }
    HorrorTrainCarriage& Carriage(int c = 0) { return Get<HorrorTrainCarriage>(CarriageId(c)); }
    eng::Transform& Point(int c, int which) { return Obj(CarriageId(c) + which).transform(); }
    HorrorTrainSeat& TrainSeat(int i) { return Get<HorrorTrainSeat>(kH + kFirstSeat + i); }
    bool Ready(int first, int n) {
        for (int i = first; i < first + n; ++i)
            if (!Seat(kH, i).isReady) return false;
        return true;
    }
};

// The carriage starts once all four sit, frightens them at the entrance, jumps to the exit
// with its effect on, and back home lets the four off together; the run ends right after.
// A seat's Action while the carriage travels changes nothing.
TEST_F(HorrorTrainTest, OneCarriageWithFourSeatsMakesOneSixSecondTripAndLetsEveryoneOffTogether) {
    Load(TrainOnly());
    auto riders = Feed(kH, 4);
    HorrorTrainCarriage& car = Carriage();
    const eng::Vec3 station = car.transform().localPosition();

    std::uint64_t allReady = 0, started = 0, afraid = 0, home = 0, ended = 0;
    for (int i = 0; i < 20 * kFrames && !ended; ++i) {
        t.Frames(1);
        const std::uint64_t f = t.frame();
        if (!allReady && Ready(0, 4)) allReady = f;
        if (!started && car.isMoving) started = f;
        int scared = 0;
        for (Customer* r : riders) scared += r->animController->currentState == AnimState::SitAfraid ? 1 : 0;
        if (!afraid && scared > 0) {
            afraid = f;
            EXPECT_EQ(scared, 4);
            EXPECT_LT(glm::distance(car.transform().localPosition(), Point(0, kExit).localPosition()), 0.1f);
            EXPECT_TRUE(Obj(CarriageId(0) + kCarriageEffect).activeSelf());
            EXPECT_TRUE(Get<eng::ParticleEffect>(CarriageId(0) + kCarriageExitEffect).isPlaying());
        }
        if (started && !afraid) {
            EXPECT_FALSE(Obj(CarriageId(0) + kCarriageEffect).activeSelf());
            if (f == started + kFrames) TrainSeat(3).Action();  // mid-trip: ignored
        }
        if (started && !home && !car.isMoving) {
            home = f;
            EXPECT_EQ(SeatedCount(kH, 4), 0);  // all four in this frame
            EXPECT_FALSE(Obj(CarriageId(0) + kCarriageEffect).activeSelf());
        }
        if (started && !home) {
            EXPECT_EQ(SeatedCount(kH, 4), 4);
        }
        if (home && !Train().isActive) ended = f;
    }
    ASSERT_NE(ended, 0u);
    EXPECT_LE(started - allReady, 1u);
    EXPECT_NEAR(static_cast<double>(home - started), kTripFrames, 2);
    EXPECT_NEAR(static_cast<double>(afraid - started), 7.0 / 2.5 * kFrames, 2);
    EXPECT_LE(ended - home, 1u);
    EXPECT_LT(glm::distance(car.transform().localPosition(), station), 1e-4f);
    // Home facing the way the last turn left it; the next trip turns only at the entry turn.
    EXPECT_GT(std::abs(glm::dot(car.transform().localRotation(), Point(0, kExitTurn).localRotation())), 1 - 1e-5f);
    EXPECT_EQ(Paid(kH), 4 * kHorrorTrainValue);
    for (Customer* r : riders) EXPECT_EQ(r->transform().parent(), nullptr);
}

// Nothing in the game calls it, but a seat's Action starts its carriage on a trip.
TEST_F(HorrorTrainTest, ASeatsActionStartsItsIdleCarriage) {
    Load(TrainOnly());
    t.Frames(2);
    TrainSeat(2).Action();
    EXPECT_TRUE(Carriage().isMoving);
    EXPECT_TRUE(t.RunUntil([&] { return !Carriage().isMoving; }, 6.1));
    EXPECT_FALSE(Train().isActive);
}

// The run waits for the longer trip: the carriage home first gets no new riders meanwhile,
// and boarding resumes once both are back.
TEST_F(HorrorTrainTest, TwoCarriagesOfDifferentTripsEndTheRunOnlyWhenBothAreHome) {
    Load(TrainOnly({1.0f, 2.0f}));
    Feed(kH, 10);
    ASSERT_TRUE(t.RunUntil([&] { return Carriage(0).isMoving; }, 10));
    ASSERT_TRUE(Carriage(1).isMoving);
    ASSERT_TRUE(t.RunUntil([&] { return !Carriage(0).isMoving; }, 6.1));
    EXPECT_EQ(SeatedCount(kH, 4), 0);
    while (Carriage(1).isMoving) {
        EXPECT_TRUE(Train().isActive);
        EXPECT_EQ(Paid(kH), 8 * kHorrorTrainValue);
        t.Frames(1);
    }
    EXPECT_TRUE(t.RunUntil([&] { return !Train().isActive; }, 0.05));
    EXPECT_TRUE(t.RunUntil([&] { return Paid(kH) == 10 * kHorrorTrainValue; }, 3));
}

// A rider taken out of the park mid-trip leaves a seat with nobody to let off; the run ends
// when the carriage brings the others home.
TEST_F(HorrorTrainTest, ARiderDestroyedWhileSeatedDoesNotHoldTheRun) {
    Load(TrainOnly());
    auto riders = Feed(kH, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Carriage().isMoving; }, 10));
    t.Seconds(1);
    t.scene().Destroy(riders[1]->object());
    ASSERT_TRUE(t.RunUntil([&] { return !Carriage().isMoving; }, 6));
    EXPECT_EQ(SeatedCount(kH, 4), 0);
    EXPECT_TRUE(t.RunUntil([&] { return !Train().isActive; }, 0.05));
}

// Every rider taken out of the park on the way: the run still lasts until the carriage is home,
// so the next riders wait in line instead of boarding a carriage still out on its trip.
TEST_F(HorrorTrainTest, EveryRiderTakenOutMidTripEndsTheRunOnlyWithTheCarriageHome) {
    Load(TrainOnly());
    auto riders = Feed(kH, 4);
    ASSERT_TRUE(t.RunUntil([&] { return Carriage().isMoving; }, 10));
    auto waiting = Feed(kH, 4);
    t.Seconds(1);
    for (Customer* r : riders) t.scene().Destroy(r->object());
    while (Carriage().isMoving) {
        ASSERT_TRUE(Train().isActive);
        ASSERT_EQ(SeatedCount(kH, 4), 0) << "nobody boards a travelling carriage";
        t.Frames(1);
    }
    ASSERT_TRUE(t.RunUntil([&] { return !Train().isActive; }, 0.05));
    // The four waiting board the carriage at the station and ride a whole trip.
    ASSERT_TRUE(t.RunUntil([&] { return Carriage().isMoving; }, 10));
    EXPECT_TRUE(Ready(0, 4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Seat(kH, i).activeCustomer.get(), waiting[i]) << i;
    ASSERT_TRUE(t.RunUntil([&] { return !Carriage().isMoving; }, 6.1));
    EXPECT_EQ(SeatedCount(kH, 4), 0);
    EXPECT_EQ(Paid(kH), 8 * kHorrorTrainValue);
}

}  // namespace
}  // namespace game

// What bought pads open, through the real loop: the player pays a pad off on the pad park and
// the test watches the unlocked objects, the camera tour and the navigation rebuilds.

#include "engine/level/LevelError.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/physics/RigidBody.h"
#include "game/progression/PadKinds.h"
#include "tests/game/progression/UnlockPark.h"

#include <gtest/gtest.h>

#include <functional>

namespace game {
namespace {

using namespace test;

// As save keys these ids appear as "3000", "3010" and "3020" in the tests below. Pad 3000 is the
// one bought in most tests; the others are links further down a chain.
constexpr int kPad = 3000, kNextPad = 3010, kThirdPad = 3020;
constexpr int kTarget = 3100, kNextSeat = 3101, kCamera = 3102, kExtra = 3103, kClosed = 3104, kBurstFx = 3105,
              kThirdSeat = 3106;
constexpr int kCarA = 3110, kCarB = 3111;
// A price of 30 is paid 1 at a time, and the 1000 in the wallet covers it many times over, so no
// test here can stall on an empty wallet.
constexpr int kPrice = 30;
constexpr int kRich = 1000;

// Starts switched off: a camera that is on takes the view, so the opening has to be what switches
// it on.
json Camera(int id) { return Thing(id, {0, 6, -6}, false, {1, 1, 1}, {{{"type", "VirtualCamera"}, {"priority", 30}}}); }

// Steps whole frames until `seconds` have passed since the frame `from` ended.
void RunTo(eng::test::TestRuntime& t, std::uint64_t from, double seconds) {
    while (static_cast<double>(t.frame() - from) * eng::Runtime::kHeadlessFrameTime < seconds - 1e-9) t.Frames(1);
}

// A seat upgrade whose next pad the level keeps off and the tour has never shown.
std::vector<json> SeatChain() {
    // Pad 3000 opens seat 3100 and names pad 3010 as the next one, which has a seat of its own.
    // The last two arguments keep that next pad off and let the tour show it. A restart loads this
    // same level again, so whatever differs comes from the save.
    return {VariantPad("OpenUpgradeSeat", kPad, 5, kPrice, {{"seat", IdRef(kTarget)}, {"nextUpgradeSeat", IdRef(kNextPad)}}),
            VariantPad("OpenUpgradeSeat", kNextPad, -5, kPrice, {{"seat", IdRef(kNextSeat)}}, false, true),
            Thing(kTarget, {5, 0, 5}), Thing(kNextSeat, {-5, 0, 5})};
}

TEST(OpenUpgradeSeatTest, TheSeatPopsInAndTheNextPadComesUpFiveSecondsLaterThroughTheTourAndCompass) {
    UnlockRun run;
    run.Load(kRich, SeatChain());
    run.t.Frames(1);
    const int rebuilds = run.Rebuilds();
    run.PayOff(kPad);
    // PayOff runs frames of its own, so the delays below are counted from the frame in which it
    // ended, not from the start of the test.
    const std::uint64_t opened = run.t.frame();
    EXPECT_TRUE(run.On(kTarget));
    EXPECT_EQ(run.Scale(kTarget), eng::Vec3(0.0f));
    run.t.Seconds(kRevealDone);
    EXPECT_EQ(run.Scale(kTarget), eng::Vec3(1.0f));

    // The checks at 4.95 and 5.05 seconds close in on the five-second delay from both sides. The
    // margin of 0.05 is three frames at 60 a second, which leaves room for a frame of rounding.
    RunTo(run.t, opened, 4.95);
    EXPECT_FALSE(run.On(kNextPad));
    EXPECT_FALSE(run.Listed(kNextPad));
    RunTo(run.t, opened, 5.05);
    ASSERT_TRUE(run.On(kNextPad));
    EXPECT_TRUE(run.Queued(kNextPad));
    EXPECT_TRUE(run.Tour().tutorialRunning);
    EXPECT_TRUE(run.Listed(kNextPad));
    EXPECT_EQ(run.Label(kNextPad), "$30");
    // The shown flag is saved as the pad comes up, which is why the restart below finds the pad in
    // place but the tour empty.
    EXPECT_EQ(run.Saved("3010_tutorial"), 1);
    run.t.Seconds(1);
    EXPECT_EQ(run.Rebuilds(), rebuilds) << "a seat changes nothing about where people walk";

    // The next start: seat and pad in place at once, no animation, no tour.
    UnlockRun again(ReopenedPads(run.t.runtime.store()));
    again.Load(kRich, SeatChain());
    again.t.Frames(1);
    EXPECT_TRUE(again.On(kTarget));
    EXPECT_EQ(again.Scale(kTarget), eng::Vec3(1.0f));
    EXPECT_TRUE(again.On(kNextPad));
    EXPECT_TRUE(again.Listed(kNextPad));
    EXPECT_TRUE(again.Tour().tutorialObjects.empty());
}

TEST(OpenUpgradeSeatTest, QuittingBeforeTheNextPadCameUpStillHasBothAtTheNextStart) {
    UnlockRun run;
    run.Load(kRich, SeatChain());
    run.t.Frames(1);
    run.PayOff(kPad);
    // Two seconds is short of the five the next pad waits, so the wait is lost with the run. The
    // restart has to work out from the paid-off first pad alone that the next one belongs on.
    run.t.Seconds(2);
    ASSERT_FALSE(run.On(kNextPad));

    UnlockRun again(ReopenedPads(run.t.runtime.store()));
    again.Load(kRich, SeatChain());
    again.t.Frames(1);
    EXPECT_TRUE(again.On(kTarget));
    EXPECT_TRUE(again.On(kNextPad));
    EXPECT_EQ(again.Label(kNextPad), "$30");
    // The next pad was never shown: its first start is now, so the tour shows it now.
    EXPECT_TRUE(again.Queued(kNextPad));
}

TEST(OpenUpgradeSeatTest, ThePopEndsAtTheSeatsOwnScaleAndAPlainSeatJustAppears) {
    struct Case {
        bool scaleSeat;
        eng::Vec3 levelScale;
        // A popping seat starts from nothing and must stop at the level's 0.5, not at 1. A plain
        // seat has its final scale right away and must still have it once a pop would have
        // finished.
        eng::Vec3 rightAfter;
    };
    const Case cases[] = {{true, {0.5f, 0.5f, 0.5f}, eng::Vec3(0.0f)}, {false, {1, 1, 1}, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleSeat ? "pop" : "plain");
        UnlockRun run;
        run.Load(kRich, {VariantPad("OpenUpgradeSeat", kPad, 5, kPrice, {{"seat", IdRef(kTarget)}, {"scaleSeat", c.scaleSeat}}),
                         Thing(kTarget, {5, 0, 5}, false, c.levelScale)});
        run.t.Frames(1);
        run.PayOff(kPad);
        EXPECT_TRUE(run.On(kTarget));
        EXPECT_EQ(run.Scale(kTarget), c.rightAfter);
        run.t.Seconds(kRevealDone);
        EXPECT_EQ(run.Scale(kTarget), c.levelScale);
    }
}

std::vector<json> UnlockWith(bool showCamera) {
    json fields = {{"unlockObject", IdRef(kTarget)}, {"openObjects", IdRefs({kExtra})}, {"closeObjects", IdRefs({kClosed})}};
    // The camera field is left out entirely when not wanted; its presence decides between the
    // opening's own view and the tour.
    if (showCamera) fields["showCamera"] = IdRef(kCamera);
    return {VariantPad("OpenUnlock", kPad, 5, kPrice, fields), Thing(kTarget, {5, 0, 8}), Thing(kExtra, {6, 0, 8}),
            Thing(kClosed, {7, 0, 8}, true), Camera(kCamera)};
}

TEST(OpenUnlockTest, WithItsOwnCameraTheExtrasWaitForTheViewToReturnAndTheTourStaysOut) {
    UnlockRun run;
    run.Load(kRich, UnlockWith(true));
    run.t.Frames(1);
    const int rebuilds = run.Rebuilds();
    run.PayOff(kPad);
    const std::uint64_t opened = run.t.frame();
    EXPECT_TRUE(run.On(kTarget));
    // Only the height starts at 0: an unlock rises out of the ground, where a seat grows from
    // nothing in every direction. What is to be closed goes off at once, while the extras wait for
    // the camera.
    EXPECT_FLOAT_EQ(run.Scale(kTarget).y, 0.0f);
    EXPECT_TRUE(run.On(kCamera));
    EXPECT_FALSE(run.On(kClosed));
    EXPECT_FALSE(run.On(kExtra));

    RunTo(run.t, opened, kRevealDone);
    EXPECT_FLOAT_EQ(run.Scale(kTarget).y, 1.0f);
    // The rebuild belongs to the rise, and one is enough: the count is checked again after the
    // extras have appeared and must not have moved.
    EXPECT_EQ(run.Rebuilds(), rebuilds + 1);
    RunTo(run.t, opened, 1.95);
    EXPECT_TRUE(run.On(kCamera));
    EXPECT_FALSE(run.On(kExtra));
    RunTo(run.t, opened, 2.05);
    EXPECT_FALSE(run.On(kCamera));
    EXPECT_TRUE(run.On(kExtra));
    EXPECT_FALSE(run.Tour().tutorialRunning);
    EXPECT_TRUE(run.Tour().tutorialObjects.empty());
    EXPECT_EQ(run.Rebuilds(), rebuilds + 1);
}

TEST(OpenUnlockTest, WithoutACameraTheExtrasComeAtOnceAndTheTourFliesToTheUnlock) {
    UnlockRun run;
    run.Load(kRich, UnlockWith(false));
    run.t.Frames(1);
    run.PayOff(kPad);
    EXPECT_TRUE(run.On(kExtra));
    EXPECT_FALSE(run.On(kClosed));
    // With no camera of its own the opening hands the view to the tour, so the extras have nothing
    // to wait for.
    EXPECT_TRUE(run.Queued(kTarget));
    EXPECT_TRUE(run.Tour().tutorialRunning);

    UnlockRun again(ReopenedPads(run.t.runtime.store()));
    again.Load(kRich, UnlockWith(false));
    // One frame is enough after a restart: full height at once, the closed object off again
    // although the level has it on, and no flight to something the player has already seen.
    again.t.Frames(1);
    EXPECT_TRUE(again.On(kTarget));
    EXPECT_EQ(again.Scale(kTarget), eng::Vec3(1.0f));
    EXPECT_TRUE(again.On(kExtra));
    EXPECT_FALSE(again.On(kClosed));
    EXPECT_TRUE(again.Tour().tutorialObjects.empty());
}

// The arena with its floor and two cars parked on it, as dynamic bodies.
std::vector<json> Arena() {
    // The car is a box 1 high with its centre at 0.6, so its underside is at 0.1, exactly the top
    // of the arena's 0.2 thick floor. The body is not marked kinematic, so physics moves it.
    auto car = [](int id, float x) {
        return json{{"id", id},
                    {"name", "Car" + std::to_string(id)},
                    {"position", {x, 0.6, 0}},
                    {"components", {{{"type", "RigidBody"}}, {{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}};
    };
    json arena = Thing(kTarget, {0, 0, 12}, false, {1, 1, 1}, {{{"type", "BoxCollider"}, {"size", {10, 0.2, 10}}}});
    arena["children"] = {car(kCarA, -2), car(kCarB, 2)};
    return {VariantPad("OpenBumperCars", kPad, 5, kPrice,
                       {{"unlockObject", IdRef(kTarget)}, {"bumperCars", IdRefs({kCarA, kCarB})}, {"openObjects", IdRefs({kExtra})}}),
            arena, Thing(kExtra, {6, 0, 8})};
}

TEST(OpenBumperCarsTest, TheCarsKeepSizeAndPlaceWhileTheArenaRisesAndRejoinItAfter) {
    UnlockRun run;
    run.Load(kRich, Arena());
    run.t.Frames(1);
    // Noted while the arena is still switched off, so these are the places the level gave the
    // cars, before the rise could disturb them.
    const eng::Vec3 carA = run.Obj(kCarA).transform().position();
    const eng::Vec3 carB = run.Obj(kCarB).transform().position();
    const int rebuilds = run.Rebuilds();
    run.PayOff(kPad);
    const std::uint64_t opened = run.t.frame();
    EXPECT_TRUE(run.Queued(kTarget));
    EXPECT_TRUE(run.On(kExtra));

    eng::Transform& arena = run.Obj(kTarget).transform();
    // While the arena rises the cars are not its children; otherwise its flattened height would
    // squash them. Getting the arena back as parent marks the end of the rise, and the limit of 60
    // frames ends the loop if that does not happen.
    while (run.Obj(kCarA).transform().parent() != &arena && run.t.frame() - opened < 60) {
        for (int car : {kCarA, kCarB}) {
            eng::Transform& c = run.Obj(car).transform();
            EXPECT_EQ(c.lossyScale(), eng::Vec3(1.0f));
            EXPECT_NEAR(glm::distance(c.position(), car == kCarA ? carA : carB), 0.0f, 1e-4f);
        }
        run.t.Frames(1);
    }
    // The cars should rejoin half a second after the purchase, give or take two frames. A loop
    // that ran into its limit would give 1.0 and fail here.
    EXPECT_NEAR(static_cast<double>(run.t.frame() - opened) / 60.0, 0.5, 2.0 / 60.0);
    for (int car : {kCarA, kCarB}) {
        eng::Transform& c = run.Obj(car).transform();
        EXPECT_EQ(c.parent(), &arena);
        EXPECT_NEAR(glm::distance(c.position(), car == kCarA ? carA : carB), 0.0f, 1e-3f);
        // Back under the arena the cars must be dynamic again, or they would stay frozen where
        // they were parked.
        EXPECT_FALSE(run.Obj(car).GetComponent<eng::RigidBody>()->isKinematic);
    }
    run.t.Seconds(1);
    EXPECT_EQ(run.Rebuilds(), rebuilds + 1);
}

// What each simple opening shows: the camera flies to it or not, the mesh is rebuilt or not.
TEST(OpenAreaVariantsTest, EachOpeningMovesTheCameraAndRebuildsOnlyWhereItShould) {
    // One row per kind of pad. `field` is the name under which that kind refers to what it opens,
    // and `tour` and `rebuild` are independent: a host gets the flight but leaves the walkable
    // ground as it was.
    struct Case {
        const char* type;
        const char* field;
        bool tour;
        bool rebuild;
        bool rises;  // grows from a flat Y scale rather than from nothing
    };
    const Case cases[] = {
        {"OpenCleaner", "cleaner", false, false, false},   {"OpenEmployee", "employee", false, false, false},
        {"OpenHost", "host", true, false, false},          {"OpenToilet", "toilet", true, true, false},
        {"OpenFoodStand", "foodStand", true, true, true},  {"OpenUpgradeSeat", "seat", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UnlockRun run;
        run.Load(kRich, {VariantPad(c.type, kPad, 5, kPrice, {{c.field, IdRef(kTarget)}, {"openObjects", IdRefs({kExtra})}}),
                         Thing(kTarget, {5, 0, 8}), Thing(kExtra, {6, 0, 8})});
        run.t.Frames(1);
        const int rebuilds = run.Rebuilds();
        run.PayOff(kPad);
        EXPECT_TRUE(run.On(kTarget));
        // The extras are on right after the purchase in every row, even where the tour is flying.
        EXPECT_TRUE(run.On(kExtra));
        EXPECT_EQ(run.Queued(kTarget), c.tour);
        EXPECT_EQ(run.Tour().tutorialRunning, c.tour);
        if (c.rises) {
            EXPECT_EQ(run.Scale(kTarget), eng::Vec3(1, 0, 1));
        }
        run.t.Seconds(1);
        EXPECT_EQ(run.Scale(kTarget), eng::Vec3(1.0f));
        // Read a second after the purchase, when the growth is over, so a rebuild made at its end
        // is counted too.
        EXPECT_EQ(run.Rebuilds(), rebuilds + (c.rebuild ? 1 : 0));
    }
}

TEST(OpenFirstUpgradeSeatTest, TheSeatsShowRunsOnItsTimelineWithThePlayerInControl) {
    std::vector<json> level = {
        VariantPad("OpenFirstUpgradeSeat", kPad, 5, kPrice,
                   {{"seat", IdRef(kTarget)}, {"scaleCamera", IdRef(kCamera)}, {"seatParticle", IdRef(kBurstFx)},
                    {"nextUpgradeSeat", IdRef(kNextPad)}, {"openObjects", IdRefs({kExtra})}}),
        VariantPad("OpenUpgradeSeat", kNextPad, -5, kPrice, {{"seat", IdRef(kNextSeat)}}, false),
        Thing(kTarget, {5, 0, 8}), Thing(kNextSeat, {-5, 0, 8}), Thing(kExtra, {6, 0, 8}), Camera(kCamera),
        Thing(kBurstFx, {5, 1, 8}, true, {1, 1, 1}, {{{"type", "ParticleEffect"}}})};
    UnlockRun run;
    run.Load(kRich, level);
    run.t.Frames(1);
    run.PayOff(kPad);
    const std::uint64_t opened = run.t.frame();
    auto& burst = *run.Obj(kBurstFx).GetComponent<eng::ParticleEffect>();
    // `playing`: -1 where the burst may have died down already.
    auto at = [&](double s, bool camera, bool seat, int playing, bool extra, bool next) {
        SCOPED_TRACE(s);
        // RunTo only moves forward, so the calls below have to come in rising order of time; an
        // earlier time would check the present frame instead.
        RunTo(run.t, opened, s);
        EXPECT_EQ(run.On(kCamera), camera);
        EXPECT_EQ(run.On(kTarget), seat);
        if (playing >= 0) {
            EXPECT_EQ(burst.isPlaying(), playing == 1);
        }
        EXPECT_EQ(run.On(kExtra), extra);
        EXPECT_EQ(run.On(kNextPad), next);
        EXPECT_FALSE(run.Tour().tutorialRunning) << "the seat's camera leaves the player free";
    };
    // The checks bracket each change: the seat appears between 0.55 and 0.7, the burst starts
    // between 1.05 and 1.15, the camera goes off and the extras come on between 2.05 and 2.15, and
    // the next pad follows between 9.05 and 9.15.
    at(0.0, true, false, 0, false, false);
    at(0.55, true, false, 0, false, false);
    at(0.7, true, true, 0, false, false);
    // Caught in mid-growth: the seat is on but less than half its height, so it did not simply
    // appear.
    EXPECT_LT(run.Scale(kTarget).y, 0.5f);
    at(1.05, true, true, 0, false, false);
    at(1.15, true, true, 1, false, false);
    EXPECT_FLOAT_EQ(run.Scale(kTarget).y, 1.0f);
    at(2.05, true, true, -1, false, false);
    at(2.15, false, true, -1, true, false);
    at(9.05, false, true, -1, true, false);
    // Not done through `at`, which would also insist that the tour is not running at this moment.
    RunTo(run.t, opened, 9.15);
    EXPECT_TRUE(run.On(kNextPad));
}

// The seat taken out of the level between the purchase and its growth: the view still comes
// back to the player, and the extras and the next pad of the chain still come.
TEST(OpenFirstUpgradeSeatTest, ASeatGoneBeforeItGrowsStillGivesTheViewBack) {
    std::vector<json> level = {
        VariantPad("OpenFirstUpgradeSeat", kPad, 5, kPrice,
                   {{"seat", IdRef(kTarget)}, {"scaleCamera", IdRef(kCamera)}, {"seatParticle", IdRef(kBurstFx)},
                    {"nextUpgradeSeat", IdRef(kNextPad)}, {"openObjects", IdRefs({kExtra})}}),
        VariantPad("OpenUpgradeSeat", kNextPad, -5, kPrice, {{"seat", IdRef(kNextSeat)}}, false),
        Thing(kTarget, {5, 0, 8}), Thing(kNextSeat, {-5, 0, 8}), Thing(kExtra, {6, 0, 8}), Camera(kCamera),
        Thing(kBurstFx, {5, 1, 8}, true, {1, 1, 1}, {{{"type", "ParticleEffect"}}})};
    UnlockRun run;
    run.Load(kRich, level);
    run.t.Frames(1);
    run.PayOff(kPad);
    const std::uint64_t opened = run.t.frame();
    EXPECT_TRUE(run.On(kCamera));
    // The seat goes after the camera has come on but before the growth starts, the moment at which
    // the opening would next need it.
    run.t.scene().Destroy(run.Obj(kTarget));
    // With nothing left to grow, the view returns and the extras come as soon as the growth would
    // have begun, without the usual wait of about two seconds, and the burst is skipped. The next
    // pad still counts its own delay from that same moment.
    RunTo(run.t, opened, OpenFirstUpgradeSeat::kGrowDelay + 0.05);
    EXPECT_FALSE(run.On(kCamera));
    EXPECT_TRUE(run.On(kExtra));
    EXPECT_FALSE(run.Obj(kBurstFx).GetComponent<eng::ParticleEffect>()->isPlaying());
    RunTo(run.t, opened, OpenFirstUpgradeSeat::kGrowDelay + OpenFirstUpgradeSeat::kNextSeatDelay + 0.05);
    EXPECT_TRUE(run.On(kNextPad));
}

// Three seat pads in a chain, all bought in an earlier run.
std::vector<json> RestoredChain() {
    // The second and third pads are off in the level, so each depends on the pad before it to be
    // switched on.
    return {VariantPad("OpenUpgradeSeat", kPad, 5, kPrice, {{"seat", IdRef(kTarget)}, {"nextUpgradeSeat", IdRef(kNextPad)}}),
            VariantPad("OpenUpgradeSeat", kNextPad, -5, kPrice, {{"seat", IdRef(kNextSeat)}, {"nextUpgradeSeat", IdRef(kThirdPad)}},
                       false),
            VariantPad("OpenUpgradeSeat", kThirdPad, -9, kPrice, {{"seat", IdRef(kThirdSeat)}}, false),
            Thing(kTarget, {5, 0, 5}), Thing(kNextSeat, {-5, 0, 5}), Thing(kThirdSeat, {-9, 0, 5})};
}

TEST(OpenUpgradeSeatTest, ARestoredChainSettlesInTheFirstFrameAndNoOpenedPadIsEverDrawn) {
    auto save = std::make_unique<eng::MemoryStore>();
    // A saved 0 means nothing is left to pay, so each of the three starts as an opened pad.
    for (const char* key : {"3000", "3010", "3020"}) save->SetInt(key, 0);
    UnlockRun run(std::move(save));
    run.Load(kRich, RestoredChain());
    // Everything has to settle within this one frame: the first pad switches the second on, which
    // finds itself paid, switches itself off and passes on to the third. Spread over several
    // frames, an opened pad would be visible in between.
    run.t.Frames(1);
    for (int seat : {kTarget, kNextSeat, kThirdSeat}) EXPECT_TRUE(run.On(seat)) << seat;
    for (int pad : {kPad, kNextPad, kThirdPad}) EXPECT_FALSE(run.On(pad)) << pad;
    // Buying a seat pad causes no rebuild, but restoring one does, since the pad itself goes away
    // as the level starts.
    EXPECT_EQ(run.Rebuilds(), 3) << "one rebuild per restored pad";
    EXPECT_TRUE(run.CompassList().compassObjects.empty());
    for (int i = 0; i < 30; ++i) {
        // Half a second more, to catch a pad that a delayed step of the chain would switch on
        // later.
        run.t.Frames(1);
        for (int pad : {kPad, kNextPad, kThirdPad}) ASSERT_FALSE(run.On(pad)) << pad << " at frame " << run.t.frame();
    }
}

TEST(OpenAreaVariantsTest, AnOpenedPadSwitchedOnAgainStaysOff) {
    auto save = std::make_unique<eng::MemoryStore>();
    save->SetInt("3010", 0);
    UnlockRun run(std::move(save));
    // The first pad lists the second among the objects it switches on, although the save says that
    // one is already paid off. The second is on in the level and takes itself off in the first
    // frame.
    run.Load(kRich, {VariantPad("OpenUnlock", kPad, 5, kPrice, {{"unlockObject", IdRef(kTarget)}, {"openObjects", IdRefs({kNextPad})}}),
                     VariantPad("OpenUpgradeSeat", kNextPad, -5, kPrice, {{"seat", IdRef(kNextSeat)}}), Thing(kTarget, {5, 0, 8}),
                     Thing(kNextSeat, {-5, 0, 5})});
    run.t.Frames(1);
    ASSERT_FALSE(run.On(kNextPad));
    run.PayOff(kPad);
    // Checked before another frame runs, so the pad has to turn itself off while it is being
    // switched on, not at its next update.
    EXPECT_FALSE(run.On(kNextPad));
    EXPECT_FALSE(run.Listed(kNextPad));
    run.t.Frames(2);
    EXPECT_FALSE(run.On(kNextPad));
    EXPECT_TRUE(run.On(kNextSeat));
}

TEST(OpenAreaVariantsTest, AMissingReferenceOrARiseFromAScaleOtherThanOneIsALevelError) {
    struct Case {
        const char* type;
        json fields;
        // Objects that rise have to be at scale 1 in the level: the first two rows break that,
        // once in height above 1 and once below. The other rows keep 1, so what fails there is the
        // reference.
        eng::Vec3 targetScale;
        // The part of the message that leads to the mistake. For a list it includes the position,
        // so "bumperCars/0" points at the empty first entry.
        const char* expected;
    };
    const Case cases[] = {
        {"OpenUnlock", {{"unlockObject", IdRef(kTarget)}}, {1, 2, 1}, "unlockObject"},
        {"OpenFoodStand", {{"foodStand", IdRef(kTarget)}}, {1, 0.5f, 1}, "foodStand"},
        {"OpenHost", json::object(), {1, 1, 1}, "host"},
        {"OpenBumperCars", {{"unlockObject", IdRef(kTarget)}, {"bumperCars", {nullptr}}}, {1, 1, 1}, "bumperCars/0"},
        {"OpenFirstUpgradeSeat", {{"seat", IdRef(kTarget)}, {"seatParticle", IdRef(kTarget + 50)}}, {1, 1, 1}, "scaleCamera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UnlockRun run;
        try {
            // The particle object is in the level for every row, so the last one has a valid seat
            // and burst and lacks only its camera.
            run.Load(kRich, {VariantPad(c.type, kPad, 5, kPrice, c.fields), Thing(kTarget, {5, 0, 8}, false, c.targetScale),
                             Thing(kTarget + 50, {5, 0, 8}, true, {1, 1, 1}, {{{"type", "ParticleEffect"}}})});
            ADD_FAILURE() << "loaded";
        } catch (const eng::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace game

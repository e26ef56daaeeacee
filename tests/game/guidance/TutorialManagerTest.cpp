// The tutorial camera tour through the real loop: which camera shows which place in which
// frame, and when the player gets the controls back.

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/level/LevelError.h"
#include "game/characters/PlayerController.h"
#include "tests/common/PadPark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game {
namespace {

using namespace test;
using namespace test::pads;

constexpr int kPlaceA = 3000, kPlaceB = 3001, kPlaceC = 3002;
// [Units: frames] of 1/60 s: the lead-in and one hold with the defaults.
constexpr int kLeadIn = 30, kHold = 60;

// Each place is created on the line z = 10, and in these tests they are 10 apart in x, so a camera
// put at the wrong place misses the expected position by far more than the tolerances used.
json Place(int id, float x) { return {{"id", id}, {"name", "Place" + std::to_string(id)}, {"position", {x, 0, 10}}}; }

// Frame by frame from the first call: which tutorial camera is on, and whether the player may move.
struct Timeline {
    // A fourth mark, '!', stands for both cameras on at once; Span looks for '1' or '2' and does
    // not count such a frame for either.
    std::string cameras;  // per frame: '-' none, '1' or '2'
    std::vector<bool> canMove;

    // Frames in which `camera` was on, as [first, end).
    std::pair<int, int> Span(char camera) const {
        // Only the outermost frames are looked for, so a gap inside counts as part of the span:
        // "--22-2" gives {2, 6}. A camera that never came on gives {-1, -1}, which is what the
        // tests compare .first with.
        const auto first = cameras.find(camera), last = cameras.rfind(camera);
        if (first == std::string::npos) return {-1, -1};
        return {static_cast<int>(first), static_cast<int>(last) + 1};
    }
    int ControlsBackAt() const {
        for (std::size_t i = 0; i < canMove.size(); ++i)
            if (canMove[i]) return static_cast<int>(i);
        return -1;
    }
};

class TutorialManagerTest : public ::testing::Test, protected PadRun {
protected:
    void LoadPlaces() {
        Load(0, {Place(kPlaceA, 0), Place(kPlaceB, 10), Place(kPlaceC, 20)});
        t.Frames(1);
    }
    eng::Transform& At(int id) { return Obj(id).transform(); }
    bool CameraOn(int id) { return Obj(id).activeSelf(); }
    bool CanMove() { return Obj(kPlayer).GetComponent<PlayerController>()->canMove; }

    // Runs `frames` frames, recording each one after it ran; `during(frame)` runs before frame i.
    Timeline Record(int frames, const std::function<void(int)>& during = {}) {
        // Each entry is taken after `during` and before its own Frames(1), so entry i is the state
        // that i frames have left behind. With a lead-in of 30 the camera first shows in entry 30,
        // and what `during(i)` changes can already show in entry i.
        Timeline tl;
        for (int i = 0; i < frames; ++i) {
            if (during) during(i);
            tl.cameras += CameraOn(kTutorialCam1) ? (CameraOn(kTutorialCam2) ? '!' : '1') : (CameraOn(kTutorialCam2) ? '2' : '-');
            tl.canMove.push_back(CanMove());
            t.Frames(1);
        }
        return tl;
    }
};

// The expected timeline is 30 frames of lead-in, camera 2 in entries 30 to 89 and the controls
// back in entry 90. Recording 120 leaves room for an unwanted second hold to show.
TEST_F(TutorialManagerTest, OnePlaceIsShownThroughTheSecondCameraWithTheControlsOffMeanwhile) {
    LoadPlaces();
    Tour().AddNewTutorialObject(At(kPlaceA));
    EXPECT_TRUE(Tour().tutorialRunning);
    EXPECT_FALSE(CanMove());
    EXPECT_FALSE(Obj(kJoystick).activeSelf());

    eng::CameraBrain& brain = *Obj(kMainCamera).GetComponent<eng::CameraBrain>();
    eng::Vec3 shownAtEndOfHold{0};
    const Timeline tl = Record(120, [&](int frame) {
        // Entry 89 is the last one with camera 2 on. The view is read here because the brain may
        // leave that camera once the hold is over.
        if (frame == kLeadIn + kHold - 1) shownAtEndOfHold = brain.pose().position;
    });
    EXPECT_EQ(tl.Span('2'), std::make_pair(kLeadIn, kLeadIn + kHold));
    EXPECT_EQ(tl.Span('1').first, -1);
    EXPECT_EQ(tl.ControlsBackAt(), kLeadIn + kHold);
    EXPECT_TRUE(Obj(kJoystick).activeSelf());
    EXPECT_FALSE(Tour().tutorialRunning);
    EXPECT_TRUE(Tour().tutorialObjects.empty());
    // Placed at the place plus the camera's offset, and the view got there within the hold.
    const eng::Vec3 expected = At(kPlaceA).position() + kTourOffset;
    EXPECT_NEAR(glm::distance(At(kTutorialCam2).position(), expected), 0.0f, 1e-4);
    EXPECT_NEAR(glm::distance(shownAtEndOfHold, expected), 0.0f, 1e-3);
}

TEST_F(TutorialManagerTest, PlacesQueuedDuringATourJoinItAndTheCamerasTakeTurns) {
    // The second case queues a place that is still being shown: it is not merged with the running
    // turn but gets a full hold of its own on the other camera.
    struct Case {
        const char* what;
        int secondPlace;
    } cases[] = {{"another place", kPlaceB}, {"the same place again", kPlaceA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PadRun run;
        run.Load(0, {Place(kPlaceA, 0), Place(kPlaceB, 10)});
        run.t.Frames(1);
        TutorialManager& tour = run.Tour();
        tour.AddNewTutorialObject(run.Obj(kPlaceA).transform());
        std::string cameras;
        int back = -1;
        // 200 frames outlast the expected end at 30 + 2 * 60 = 150. The second call in frame 48
        // falls 18 frames into the first hold, which still has to keep its full 60.
        for (int i = 0; i < 200; ++i) {
            // 0.8 s after the first call.
            if (i == 48) tour.AddNewTutorialObject(run.Obj(c.secondPlace).transform());
            cameras += run.Obj(kTutorialCam1).activeSelf() ? '1' : run.Obj(kTutorialCam2).activeSelf() ? '2' : '-';
            if (back < 0 && run.Obj(kPlayer).GetComponent<PlayerController>()->canMove) back = i;
            run.t.Frames(1);
        }
        EXPECT_EQ(cameras.substr(0, kLeadIn), std::string(kLeadIn, '-'));
        EXPECT_EQ(cameras.substr(kLeadIn, kHold), std::string(kHold, '2'));
        EXPECT_EQ(cameras.substr(kLeadIn + kHold, kHold), std::string(kHold, '1'));
        EXPECT_EQ(back, kLeadIn + 2 * kHold);
        EXPECT_NEAR(glm::distance(run.Obj(kTutorialCam1).transform().position(),
                                  run.Obj(c.secondPlace).transform().position() + kTourOffset), 0.0f, 1e-4);
    }
}

TEST_F(TutorialManagerTest, ATourAfterOneHasEndedStartsAgainOnTheSecondCamera) {
    LoadPlaces();
    Tour().AddNewTutorialObject(At(kPlaceA));
    // Outlasts the first tour, which ends in frame 90, so the next call finds the manager idle.
    Record(120);
    Tour().AddNewTutorialObject(At(kPlaceB));
    const Timeline tl = Record(120);
    // Taking turns across tours would put this one on camera 1, since the last hold used camera 2;
    // the turn order starts over with each new tour.
    EXPECT_EQ(tl.Span('2'), std::make_pair(kLeadIn, kLeadIn + kHold));
    EXPECT_EQ(tl.Span('1').first, -1);
    EXPECT_NEAR(glm::distance(At(kTutorialCam2).position(), At(kPlaceB).position() + kTourOffset), 0.0f, 1e-4);
}

TEST_F(TutorialManagerTest, APlaceThatMovesAfterItWasPlacedDoesNotDragTheView) {
    LoadPlaces();
    const eng::Vec3 placedAt = At(kPlaceA).position() + kTourOffset;
    Tour().AddNewTutorialObject(At(kPlaceA));
    // The place moves 10 frames into its hold. After 20 more the hold is at frame 30 of 60: camera
    // 2 is still on, and the 0.4 s blend, 24 frames, is over, so the view can be compared with the
    // old spot.
    Record(kLeadIn + 10);
    At(kPlaceA).SetPosition({30, 0, 30});
    Record(20);
    EXPECT_TRUE(CameraOn(kTutorialCam2));
    EXPECT_NEAR(glm::distance(At(kTutorialCam2).position(), placedAt), 0.0f, 1e-4);
    EXPECT_NEAR(glm::distance(Obj(kMainCamera).GetComponent<eng::CameraBrain>()->pose().position, placedAt), 0.0f, 1e-3);
}

TEST_F(TutorialManagerTest, PlacesDestroyedBeforeTheirTurnCostNoHold) {
    LoadPlaces();
    for (int id : {kPlaceA, kPlaceB, kPlaceC}) Tour().AddNewTutorialObject(At(id));
    // The second recording starts 10 frames into the tour, so 20 frames of lead-in are left and
    // the frames expected from it are 10 lower than counted from the first call.
    Record(10);
    t.scene().Destroy(Obj(kPlaceA));
    Timeline tl = Record(200, [&](int frame) {
        // Frame 40 of this recording is 20 frames into B's hold, which covers frames 20 to 79. So
        // C goes while a hold is running, unlike A, which went during the lead-in.
        if (frame == kLeadIn + 10) t.scene().Destroy(*t.scene().FindById(kPlaceC));
    });
    // B takes the first turn; C went while B was shown, so the tour ends after B.
    EXPECT_EQ(tl.Span('2'), std::make_pair(kLeadIn - 10, kLeadIn - 10 + kHold));
    EXPECT_EQ(tl.Span('1').first, -1);
    EXPECT_EQ(tl.ControlsBackAt(), kLeadIn - 10 + kHold);
    EXPECT_TRUE(Tour().tutorialObjects.empty());

    // Every place gone: the controls still come back when the lead-in is over.
    PadRun run;
    run.Load(0, {Place(kPlaceA, 0)});
    run.t.Frames(1);
    run.Tour().AddNewTutorialObject(run.Obj(kPlaceA).transform());
    run.t.scene().Destroy(run.Obj(kPlaceA));
    run.t.Frames(kLeadIn + 1);
    EXPECT_FALSE(run.Tour().tutorialRunning);
    EXPECT_TRUE(run.Tour().tutorialObjects.empty());
    EXPECT_TRUE(run.Obj(kPlayer).GetComponent<PlayerController>()->canMove);
    EXPECT_FALSE(run.Obj(kTutorialCam1).activeSelf() || run.Obj(kTutorialCam2).activeSelf());
}

TEST_F(TutorialManagerTest, ATutorialCameraWithATargetOfItsOwnOrOnAtStartOrAHoldShorterThanTheBlendIsALevelError) {
    struct Case {
        const char* what;
        const char* key;
        json value;
        bool onComponent;
    } cases[] = {{"follows the player", "follow", IdRef(kPlayer), true},
                 {"looks at the player", "lookAt", IdRef(kPlayer), true},
                 {"starts active", "active", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<json> objects = PadManagers();
        for (json& o : objects) {
            if (o["id"] != kTutorialCam2) continue;
            // `follow` and `lookAt` are written into the object's first component, so the camera
            // component has to stay first in what PadManagers builds; `active` belongs to the
            // object itself.
            if (c.onComponent) o["components"][0][c.key] = c.value;
            else o[c.key] = c.value;
        }
        objects.push_back(PadPlayer(0));
        eng::test::TestRuntime rt;
        RegisterAllComponents(rt.runtime.registry());
        try {
            rt.LoadLevel(LevelWith(objects));
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const eng::LevelError& e) {
            // The message has to name tutorialCamera2, so a level refused for some other reason
            // does not pass.
            EXPECT_NE(std::string(e.what()).find("tutorialCamera2"), std::string::npos) << e.what();
        }
    }
    // The brain blends in 0.4 s: a hold of 0.4 s would leave before the view arrived.
    eng::test::TestRuntime rt;
    RegisterAllComponents(rt.runtime.registry());
    // The argument is the hold in seconds. A hold equal to the blend is already refused: it has to
    // be longer, not just as long.
    std::vector<json> objects = PadManagers(0.4f);
    objects.push_back(PadPlayer(0));
    EXPECT_THROW(rt.LoadLevel(LevelWith(objects)), eng::LevelError);
}

}  // namespace
}  // namespace game

/*
 * Loads small JSON levels into a test runtime and checks where the camera ends up and how it
 * projects. The projection tests compare WorldToScreen with the view and projection matrices and
 * with ScreenToRay, so the three must stay in agreement. The other tests place virtual cameras
 * beside one main camera, switch them on and off, step frames, and read the main object's
 * transform, which CameraBrain moves to the winning or blended pose. Component types have to be
 * registered before a level that names them is loaded.
 */
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/VirtualCamera.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

json Level(json objects) { return {{"format", 1}, {"scene", "Cameras"}, {"objects", std::move(objects)}}; }

// A blend of 0 makes the brain cut, so a test can expect the winner's pose in the very frame it
// wins. It takes id 1; the virtual cameras are given ids from 10 up to stay clear of it.
json MainCamera(double blend = 1.0, const char* ease = "Linear") {
    return {{"id", 1},
            {"name", "Main"},
            {"components", json::array({{{"type", "Camera"}}, {{"type", "CameraBrain"}, {"defaultBlend", blend}, {"blendEase", ease}}})}};
}

// The rotation is Euler angles in degrees. A camera passed with active = false is in the level
// from the start but cannot win until the test activates it.
json VCam(int id, const char* name, int priority, json position, bool active = true, json rotation = {0, 0, 0}) {
    return {{"id", id},
            {"name", name},
            {"active", active},
            {"position", std::move(position)},
            {"rotation", std::move(rotation)},
            {"components", json::array({{{"type", "VirtualCamera"}, {"priority", priority}}})}};
}

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    TestRuntime t;
    // Levels name components by string, so the types must be in the registry before a test calls
    // LoadLevel.
    void SetUp() override { RegisterCameraComponents(t.runtime.registry()); }
    SceneObject& Obj(const char* name) { return *t.scene().FindByName(name); }
    CameraBrain& Brain() { return *Obj("Main").GetComponent<CameraBrain>(); }
    // The pose on screen, as opposed to that of any virtual camera: the two differ while a blend
    // runs.
    Vec3 Shown() { return Obj("Main").transform().position(); }
};

TEST_F(CameraTest, WorldToScreenProjectsPointsInFrontAndAgreesWithTheRendererMatrices) {
    t.LoadLevel(Level(json::array({{{"id", 1}, {"name", "Cam"}, {"position", {0, 2, -10}},
                                    {"components", json::array({{{"type", "Camera"}, {"fieldOfView", 60}}})}}})));
    Camera& cam = *Obj("Cam").GetComponent<Camera>();
    const Viewport vp{0, 0, 1920, 1080};

    const Vec3 ahead = cam.WorldToScreen({0, 2, 0}, vp);
    EXPECT_NEAR(ahead.x, 960, 1e-3);
    EXPECT_NEAR(ahead.y, 540, 1e-3);
    EXPECT_NEAR(ahead.z, 10, 1e-4) << "depth along the view";

    // At the top edge of a 60 degree view, 10 m away: tan(30°) × 10 above the axis.
    const Vec3 top = cam.WorldToScreen({0, 2 + 10 * std::tan(glm::radians(30.0f)), 0}, vp);
    EXPECT_NEAR(top.y, 0, 1e-2);
    const Vec3 rightUp = cam.WorldToScreen({1, 3, 0}, vp);
    EXPECT_GT(rightUp.x, 960);
    EXPECT_LT(rightUp.y, 540) << "screen y grows downward";
    EXPECT_LT(cam.WorldToScreen({0, 2, -20}, vp).z, 0) << "behind the camera";

    // The same points go through the matrices by hand. After the divide by w, x and y run from -1
    // to 1; x maps to 0..width, and y is flipped because screen y grows downward.
    const Mat4 clip = cam.ProjectionMatrix(vp.aspect()) * cam.ViewMatrix();
    for (Vec3 p : {Vec3(1, 3, 0), Vec3(-4, 0.5f, 7), Vec3(2, 2, 30)}) {
        const Vec4 c = clip * Vec4(p, 1);
        const Vec3 s = cam.WorldToScreen(p, vp);
        EXPECT_NEAR((c.x / c.w + 1) * 0.5f * vp.width, s.x, 1e-2);
        EXPECT_NEAR((1 - c.y / c.w) * 0.5f * vp.height, s.y, 1e-2);
        // The ray through that pixel passes through the point.
        const Ray ray = cam.ScreenToRay(Vec2(s.x, s.y), vp);
        ExpectNear(glm::normalize(p - ray.origin), ray.direction, 1e-4f);
    }
}

// A tall window sees the ground a wide one sees across, not a slice of it; a window wider than
// the kept ratio shows more at the sides with the level's own vertical angle.
TEST_F(CameraTest, ANarrowViewKeepsTheWidthOfTheKeptRatio) {
    t.LoadLevel(Level(json::array({{{"id", 1}, {"name", "Cam"}, {"position", {0, 0, -10}},
                                    {"components", json::array({{{"type", "Camera"}, {"fieldOfView", 30},
                                                                 {"keepWidthBelowAspect", 16.0 / 9.0}}})}}})));
    Camera& cam = *Obj("Cam").GetComponent<Camera>();
    // tan(15°) × 10 × 16 / 9 is about 4.76 m, the half width that a 16:9 view with a 30 degree
    // vertical angle shows at that distance.
    const float halfWidth = 10 * std::tan(glm::radians(15.0f)) * 16 / 9;  // at 10 m on a 16:9 view
    struct Case {
        Viewport vp;
        float rightEdgeX;  // where the 16:9 view's right edge lands [Units: px]
        float fov;         // the vertical angle shown [Units: degrees]
    };
    // The same half width over a narrower aspect needs a taller angle: 0.268 × 1.778 / 0.5625 is
    // about 0.847, whose arctangent is 40.3 degrees, so the full angle is about 80.5.
    const float portraitFov = glm::degrees(2 * std::atan(std::tan(glm::radians(15.0f)) * (16.0f / 9) / (720.0f / 1280)));
    // The first case sits exactly at the kept ratio and the second below it. The third is wider:
    // at 720 px high a 16:9 view spans 1280 px, so its right edge lies 640 px from the centre at
    // 1280.
    for (const Case& c : {Case{{0, 0, 1280, 720}, 1280, 30}, Case{{0, 0, 720, 1280}, 720, portraitFov},
                          Case{{0, 0, 2560, 720}, 1280 + 640, 30}}) {
        SCOPED_TRACE(c.vp.width);
        EXPECT_NEAR(cam.VerticalFieldOfView(c.vp.aspect()), c.fov, 1e-3);
        const Vec3 edge = cam.WorldToScreen({halfWidth, 0, 0}, c.vp);
        EXPECT_NEAR(edge.x, c.rightEdgeX, 0.05);
        // The renderer's matrices and the pointer's rays agree with the projection.
        const Vec4 clip = cam.ProjectionMatrix(c.vp.aspect()) * cam.ViewMatrix() * Vec4(halfWidth, 0, 0, 1);
        EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * c.vp.width, edge.x, 0.05);
        ExpectNear(cam.ScreenToRay(Vec2(edge.x, edge.y), c.vp).direction, glm::normalize(Vec3(halfWidth, 0, 10)));
    }
}

// No frame is run after the load, so the pose has to be applied while the level loads; otherwise
// the first picture would show the camera's own unplaced transform.
TEST_F(CameraTest, MainCameraFacesItsVirtualCameraBeforeTheFirstFrame) {
    t.LoadLevel(Level(json::array({MainCamera(), VCam(10, "Player", 10, {0, 10, -8}, true, {45, 30, 0})})));
    Camera* main = Camera::Main(t.scene());
    ASSERT_NE(main, nullptr);
    const Quat expected = EulerToQuat({45, 30, 0});
    ExpectNear(main->forward(), expected * kForward);
    ExpectNear(main->right(), expected * kRight);
    ExpectNear(main->position(), {0, 10, -8});
    EXPECT_EQ(Brain().ActiveVirtualCamera(), Obj("Player").GetComponent<VirtualCamera>());
}

TEST_F(CameraTest, HighestPriorityWinsAndTheMostRecentlyActivatedBreaksTies) {
    t.LoadLevel(Level(json::array({MainCamera(0), VCam(10, "Low", 5, {0, 0, 0}), VCam(11, "A", 10, {1, 0, 0}),
                                   VCam(12, "B", 10, {2, 0, 0}), VCam(13, "Top", 20, {3, 0, 0}, false)})));
    // Dereferences the winner unchecked, so it may be called only while some virtual camera is
    // active and enabled.
    auto active = [&] { return Brain().ActiveVirtualCamera()->object().name(); };
    t.Frames(1);
    EXPECT_EQ(active(), "B") << "equal priority: B was activated after A";

    // Switching A off and on makes it the latest activated, which turns the tie with B around.
    Obj("A").SetActive(false);
    Obj("A").SetActive(true);
    t.Frames(1);
    EXPECT_EQ(active(), "A");
    ExpectNear(Shown(), {1, 0, 0});

    Obj("Top").SetActive(true);
    t.Frames(1);
    EXPECT_EQ(active(), "Top");
    // This disables the component while its object stays active, the other way a camera drops out.
    // A then wins again over B, its later activation still counting.
    Obj("Top").GetComponent<VirtualCamera>()->SetEnabled(false);
    t.Frames(1);
    EXPECT_EQ(active(), "A") << "a disabled camera does not count";

    Obj("A").SetActive(false);
    Obj("B").SetActive(false);
    t.Frames(1);
    EXPECT_EQ(active(), "Low");
}

TEST_F(CameraTest, BlendRunsItsTimeAndABlendBegunMidBlendStartsFromThePoseLastShown) {
    t.LoadLevel(Level(json::array({MainCamera(1.0, "Linear"), VCam(10, "Home", 10, {0, 0, 0}),
                                   VCam(11, "Left", 20, {-60, 0, 0}, false), VCam(12, "Right", 30, {60, 0, 0}, false)})));
    t.Frames(1);
    ExpectNear(Shown(), {0, 0, 0});

    Obj("Left").SetActive(true);
    t.Frames(1);
    ExpectNear(Shown(), {0, 0, 0});  // the frame a camera wins still shows the old pose
    EXPECT_TRUE(Brain().isBlending());
    // 30 frames of 1/60 s are 0.5 s.
    t.Frames(30);
    ExpectNear(Shown(), {-30, 0, 0}, 1e-3f);  // half of a linear 1 s blend

    Obj("Right").SetActive(true);
    t.Frames(1);
    const Vec3 from = Shown();
    ExpectNear(from, {-30, 0, 0}, 1e-3f);  // no jump: the new blend starts where the view was
    // Half way from -30 to 60 is 15. Had the new blend started from Left's own position, -60, the
    // view would be at 0 here.
    t.Frames(30);
    ExpectNear(Shown(), glm::mix(from, Vec3(60, 0, 0), 0.5f), 1e-3f);
    t.Frames(30);
    ExpectNear(Shown(), {60, 0, 0});
    EXPECT_FALSE(Brain().isBlending());

    // The view going back blends from the finished pose.
    Obj("Right").SetActive(false);
    // Both go off before the next frame, so the brain passes straight to Home. One frame for the
    // win and 15 of blending make 0.25 s, a quarter of the way from 60 to 0: 45.
    Obj("Left").SetActive(false);
    t.Frames(16);
    ExpectNear(Shown(), {45, 0, 0}, 1e-3f);
}

TEST_F(CameraTest, FollowTargetAndOffsetPlaceTheCameraAndLookAtTurnsIt) {
    t.LoadLevel(Level(json::array({
        MainCamera(0),
        {{"id", 5}, {"name", "Player"}, {"position", {3, 0, 4}}},
        {{"id", 10}, {"name", "Follow"}, {"components", json::array({{{"type", "VirtualCamera"}, {"follow", "#5"}, {"lookAt", "#5"},
                                                                      {"followOffset", {0, 6, -6}}}})}},
    })));
    t.Frames(1);
    // Player (3, 0, 4) plus offset (0, 6, -6). The view direction is the offset reversed.
    ExpectNear(Shown(), {3, 6, -2});
    ExpectNear(Camera::Main(t.scene())->forward(), glm::normalize(Vec3(0, -6, 6)));

    auto& follow = *Obj("Follow").GetComponent<VirtualCamera>();
    // The small z keeps the view from being exactly vertical, where a look direction parallel to
    // the up axis leaves the turn about it undefined.
    follow.SetFollowOffset({0, 10, 0.001f});
    EXPECT_EQ(follow.GetFollowOffset(), Vec3(0, 10, 0.001f));
    Obj("Player").transform().SetPosition({-1, 0, 0});
    t.Frames(1);
    ExpectNear(Shown(), {-1, 10, 0.001f});
    EXPECT_LT(Camera::Main(t.scene())->forward().y, -0.99f) << "looking straight down at the player";
}

}  // namespace
}  // namespace eng::test

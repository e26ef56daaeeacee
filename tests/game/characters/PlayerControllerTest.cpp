#include "engine/input/InputSystem.h"
#include "game/GameModule.h"
#include "game/characters/AnimationController.h"
#include "game/characters/PlayerController.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::json;

// Ground, a wall to the east, the player capsule with its stick, and a camera rig whose
// rotation each test chooses (pitch 50 looks forward and down; pitch 90 straight down).
std::vector<json> Yard(float cameraPitch, float cameraYaw = 0) {
    return {
        {{"id", 1000}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {100, 1, 100}}}}}},
        {{"id", 1001}, {"name", "Wall"}, {"position", {3, 1, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {1, 2, 20}}}}}},
        {{"id", 1010}, {"name", "Stick"}, {"components", {{{"type", "Joystick"}}}}},
        {{"id", 1020}, {"name", "PlayerCam"}, {"rotation", {cameraPitch, cameraYaw, 0}},
         {"components", {{{"type", "VirtualCamera"}, {"follow", "#1100"}, {"followOffset", {0, 10, -8}}}}}},
        {{"id", 1100}, {"name", "Player"}, {"position", {0, 1, 0}},
         {"components", {{{"type", "Animator"}},
                         {{"type", "AnimationController"}, {"animator", "#1100"}},
                         {{"type", "Player"}, {"animController", "#1100"}},
                         {{"type", "RigidBody"}, {"mass", 70}, {"freezeRotationX", true}, {"freezeRotationY", true},
                          {"freezeRotationZ", true}},
                         {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}},
                         {{"type", "PlayerController"}, {"variableJoystick", "#1010"}, {"currentCam", "#1020"}}}}},
    };
}

class PlayerControllerTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    void Load(float pitch, float yaw = 0) {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(test::LevelWith(Yard(pitch, yaw)));
        t.Seconds(0.5);  // settle on the ground
    }
    eng::InputSystem& Input() { return t.runtime.System<eng::InputSystem>(); }
    PlayerController& PC() { return *t.scene().FindById(1100)->GetComponent<PlayerController>(); }
    AnimState State() { return PC().animController->currentState; }
    eng::Vec3 Pos() { return t.scene().FindById(1100)->transform().position(); }
};

TEST_F(PlayerControllerTest, HalfStickForwardWalksAtTwoUnitsPerSecondAlongTheCamerasForward) {
    Load(50, 90);  // the camera looks east and down
    Input().SetScriptedStick(eng::Vec2(0, 0.5f));
    t.Seconds(0.25);
    const eng::Vec3 start = Pos();
    t.Seconds(0.5);  // stays clear of the wall 2.1 units east
    const eng::Vec3 moved = Pos() - start;
    EXPECT_NEAR(moved.x, 1.0f, 0.03f);
    EXPECT_NEAR(moved.z, 0.0f, 0.02f);
    EXPECT_EQ(State(), AnimState::Walk);
    EXPECT_NEAR(PC().transform().forward().x, 1, 1e-3);
}

TEST_F(PlayerControllerTest, KeyboardDiagonalWalksNoFasterThanAFullStick) {
    Load(50, 180);  // looking south, so forward is -Z and right is -X: away from the wall
    Input().SetKey(eng::Key::W, true);
    Input().SetKey(eng::Key::D, true);
    t.Seconds(0.5);
    const eng::Vec3 start = Pos();
    t.Seconds(1.0);
    eng::Vec3 moved = Pos() - start;
    moved.y = 0;
    EXPECT_NEAR(glm::length(moved), 4.0f, 0.1f);
}

TEST_F(PlayerControllerTest, ReleasedStickStopsAndShowsIdleWithinTwoSteps) {
    Load(50);
    Input().SetScriptedStick(eng::Vec2(1, 0));
    t.Seconds(0.3);
    ASSERT_EQ(State(), AnimState::Walk);
    const eng::Quat facing = PC().transform().rotation();
    Input().SetScriptedStick(eng::Vec2(0, 0));
    t.Frames(5);  // two or more fixed steps at 1/60 s frames
    EXPECT_EQ(State(), AnimState::Idle);
    const eng::Vec3 at = Pos();
    t.Seconds(0.5);
    EXPECT_NEAR(glm::distance(Pos(), at), 0, 1e-3);
    EXPECT_NEAR(std::abs(glm::dot(PC().transform().rotation(), facing)), 1, 1e-5);  // keeps its last facing
}

TEST_F(PlayerControllerTest, PushingIntoAWallShowsIdle) {
    Load(50, 90);
    Input().SetScriptedStick(eng::Vec2(0, 1));
    t.Seconds(2.0);  // 2.1 units to the wall at 4 units/s
    EXPECT_LT(Pos().x, 2.2f);
    EXPECT_EQ(State(), AnimState::Idle);
}

TEST_F(PlayerControllerTest, CameraStraightDownLeavesOnlyTheHorizontalAxis) {
    Load(90);
    Input().SetScriptedStick(eng::Vec2(0, 1));
    const eng::Vec3 start = Pos();
    t.Seconds(0.5);
    EXPECT_NEAR(glm::distance(Pos(), start), 0, 0.02f);
    Input().SetScriptedStick(eng::Vec2(-1, 0));  // right is +X, so the left push goes west
    t.Seconds(0.5);
    EXPECT_LT(Pos().x, start.x - 1.0f);
}

TEST_F(PlayerControllerTest, WhileMovementIsOffTheStickIsHiddenAndThePoseIsKept) {
    Load(50);
    Input().SetScriptedStick(eng::Vec2(-1, 0));
    t.Seconds(0.3);
    ASSERT_EQ(State(), AnimState::Walk);
    PC().SetCanMove(false);
    const eng::Vec3 at = Pos();
    t.Seconds(0.5);
    EXPECT_FALSE(t.scene().FindById(1010)->activeSelf());
    EXPECT_NEAR(glm::distance(Pos(), at), 0, 0.01f);
    EXPECT_EQ(State(), AnimState::Walk);  // not updated while off
    Input().SetScriptedStick(eng::Vec2(0, 0));
    PC().SetCanMove(true);
    t.Frames(5);
    EXPECT_EQ(State(), AnimState::Idle);
}

}  // namespace
}  // namespace game

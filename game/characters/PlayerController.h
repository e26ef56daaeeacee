#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"

namespace game {

class AnimationController;

// Walks the player with the on-screen joystick, relative to the game camera's view: moves the
// rigid body at a speed scaled by the stick, faces where it walks, and picks the walk or idle
// pose from the distance actually travelled (so pushing into a wall shows idle).
class PlayerController : public eng::Component {
public:
    // [Units: world units] A step shorter than this counts as standing still.
    static constexpr float kWalkThreshold = 0.005f;
    // Directions shorter than this have no heading.
    static constexpr float kMinDirectionLength = 0.00001f;
    // Squared length below which the stick gives no heading to turn to.
    static constexpr float kMinTurnLengthSq = 1e-10f;

    float moveSpeed = 4.0f;  // [Units: world units/s] at full stick [Limit: >= 0]
    eng::Ref<eng::Joystick> variableJoystick;
    eng::Ref<eng::VirtualCamera> currentCam;
    eng::Ref<eng::RigidBody> rb;
    eng::Ref<AnimationController> animController;
    eng::Vec3 lastPosition{0, 0, 0};
    eng::Vec3 moveDirection{0, 0, 0};
    float inputMagnitude = 0;
    bool canMove = true;

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& c) const override;
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

    void SetCanMove(bool value);
};

}  // namespace game

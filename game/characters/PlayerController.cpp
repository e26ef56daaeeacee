/*
 * Turns joystick input into movement of the player's rigid body. OnFrame stores a direction
 * relative to the camera and the stick's magnitude; OnPhysicsStep uses the latest pair to move and
 * turn the body, then picks the pose from the distance covered since the previous step.
 */
#include "game/characters/PlayerController.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AnimationController.h"

namespace game {

namespace {
// Horizontal part of a direction, normalised; zero when too short to have a heading.
eng::Vec3 Flat(eng::Vec3 v, float minLength) {
    v.y = 0;
    const float len = glm::length(v);
    return len <= minLength ? eng::Vec3(0) : v / len;
}
}  // namespace

void PlayerController::Fields(eng::FieldBinder& b) {
    b.Field("moveSpeed", moveSpeed);
    b.Field("variableJoystick", variableJoystick);
    b.Field("currentCam", currentCam);
    b.Field("canMove", canMove);
}

void PlayerController::Validate(eng::LevelCheck& c) const {
    c.Require(object().GetComponent<eng::RigidBody>() != nullptr, "", "a RigidBody on the player's object");
}

void PlayerController::OnCreate() {
    // The body is taken from this same object, while the animation controller may sit on a child.
    if (auto* body = GetComponent<eng::RigidBody>()) rb = body->RefAs<eng::RigidBody>();
    if (auto* anim = object().GetComponentInChildren<AnimationController>()) animController = anim->RefAs<AnimationController>();
}

// Measures the first travelled distance from the starting position instead of the origin.
void PlayerController::OnFirstFrame() { lastPosition = transform().position(); }

void PlayerController::OnFrame() {
    const float h = variableJoystick ? variableJoystick->Horizontal() : 0.0f;
    const float v = variableJoystick ? variableJoystick->Vertical() : 0.0f;
    // Flattening removes the camera's pitch, so looking down on the player does not weaken forward
    // movement. Without a camera both axes are zero and the player stays put.
    const eng::Vec3 forward = currentCam ? Flat(currentCam->forward(), kMinDirectionLength) : eng::Vec3(0);
    const eng::Vec3 right = currentCam ? Flat(currentCam->right(), kMinDirectionLength) : eng::Vec3(0);
    const eng::Vec3 wanted = v * forward + h * right;
    const float len = glm::length(wanted);
    moveDirection = len <= kMinDirectionLength ? eng::Vec3(0) : wanted / len;
    // Kept apart from the unit direction so that a partly pushed stick walks slower: h 0.3 and v
    // 0.4 give 0.5, which at moveSpeed 4 is 2 units per second.
    inputMagnitude = std::sqrt(h * h + v * v);
}

void PlayerController::OnPhysicsStep() {
    if (!canMove || !rb) return;
    // The read-back position never includes a move still waiting for the world step.
    const eng::Vec3 current = transform().position();
    rb->MovePosition(current + moveDirection * moveSpeed * static_cast<float>(time().fixedDelta()) * inputMagnitude);
    // The direction is either unit length or zero, and zero has no rotation to build, so the last
    // facing is kept.
    if (glm::dot(moveDirection, moveDirection) >= kMinTurnLengthSq)
        rb->MoveRotation(eng::LookRotation(moveDirection, eng::kUp));
    // This compares two successive step positions, so it shows the result of earlier moves, not
    // the one just requested. With a step of 0.02 s, the threshold equals 0.25 units per second.
    if (animController)
        animController->SetAnimationState(glm::distance(current, lastPosition) > kWalkThreshold ? AnimState::Walk
                                                                                              : AnimState::Idle);
    lastPosition = current;
}

// Only OnPhysicsStep checks the flag; OnFrame goes on reading the stick.
void PlayerController::SetCanMove(bool value) {
    canMove = value;
    if (!variableJoystick) return;
    if (value) variableJoystick->Show();
    else variableJoystick->Hide();
}

}  // namespace game

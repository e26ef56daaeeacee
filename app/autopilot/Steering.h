#pragma once

#include "engine/core/Math.h"

namespace eng {
class Runtime;
class InputSystem;
}  // namespace eng

namespace app {

// Steers the player to a place with the stick, as a person would: a full push toward it in
// the camera's frame, let go once the player stands close enough. Both the input script's
// walkTo step and the autopilot walk through this, so a scripted walk and a computer
// player's walk are the same hand on the same stick.
class Steering {
public:
    // [Units: world units] Horizontal distance at which the player counts as there. Smaller
    // than any zone the player is sent to, larger than one physics step at full speed.
    static constexpr float kArrivalDistance = 0.3f;

    Steering(eng::Runtime& runtime, eng::InputSystem& input) : runtime_(runtime), input_(input) {}

    enum class Progress {
        Walking,  // the stick pushes toward the goal
        Arrived,  // the player stands there; the stick is let go
        Lost,     // no player, camera or goal to steer by; the stick is let go
    };

    // One frame's push toward `goal`.
    Progress Toward(eng::Vec3 goal);
    // The same toward an object's world position, wherever it is this frame.
    Progress TowardObject(int objectId);
    void Release();

    // The player's world position; false when the scene has no player.
    bool PlayerPosition(eng::Vec3& out) const;

private:
    eng::Runtime& runtime_;
    eng::InputSystem& input_;
};

}  // namespace app

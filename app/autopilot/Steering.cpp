/*
 * Turns a goal in the world into one stick position for the input system. TowardObject looks the
 * object up and hands its position to Toward, which reads player and camera anew, so no path or
 * goal is kept between calls. Either one lets go of the stick when it cannot steer.
 */
#include "app/autopilot/Steering.h"

#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"

namespace app {

namespace {
// A vector with no horizontal part, such as a camera looking straight down, gives zero instead of
// a division by zero.
eng::Vec3 Flat(eng::Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    return len > 1e-6f ? v / len : eng::Vec3(0);
}
}  // namespace

bool Steering::PlayerPosition(eng::Vec3& out) const {
    game::Player* player = runtime_.scene().FindFirst<game::Player>();
    if (!player) return false;
    out = player->transform().position();
    return true;
}

void Steering::Release() { input_.SetScriptedStick(eng::Vec2(0, 0)); }

Steering::Progress Steering::Toward(eng::Vec3 goal) {
    game::Player* player = runtime_.scene().FindFirst<game::Player>();
    auto* controller = player ? player->GetComponent<game::PlayerController>() : nullptr;
    if (!controller || !controller->currentCam) {
        Release();
        return Progress::Lost;
    }
    eng::Vec3 toGoal = goal - player->transform().position();
    toGoal.y = 0;
    // Returning here also keeps a zero-length vector away from the normalize below.
    if (glm::length(toGoal) <= kArrivalDistance) {
        Release();
        return Progress::Arrived;
    }
    // The controller reads the stick in the camera's frame, so the push is the goal's
    // direction expressed along the camera's flattened right and forward.
    const eng::Vec3 d = glm::normalize(toGoal);
    eng::Vec2 stick(glm::dot(d, Flat(controller->currentCam->right())), glm::dot(d, Flat(controller->currentCam->forward())));
    // A tilted goal or camera must not weaken the push: (0.5, 0) becomes (1, 0).
    if (glm::length(stick) > 1e-6f) stick = glm::normalize(stick);
    input_.SetScriptedStick(stick);
    return Progress::Walking;
}

Steering::Progress Steering::TowardObject(int objectId) {
    eng::SceneObject* goal = runtime_.scene().FindById(objectId);
    if (!goal) {
        Release();
        return Progress::Lost;
    }
    return Toward(goal->transform().position());
}

}  // namespace app

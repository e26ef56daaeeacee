/*
 * Copies the main camera's rotation instead of aiming at its position, so signs turned at the same
 * moment stand parallel.
 */
#include "game/scenery/LookAtCamera.h"

#include "engine/camera/Camera.h"
#include "engine/core/Transform.h"

namespace game {

void LookAtCamera::FaceMainCamera(eng::Component& sign) {
    if (eng::Camera* cam = eng::Camera::Main(sign.scene())) sign.transform().SetRotation(cam->rotation());
}

void LookAtCamera::OnFirstFrame() { FaceMainCamera(*this); }

}  // namespace game

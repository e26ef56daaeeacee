/*
 * Computes a virtual camera's pose on demand from its targets and stores it in its own transform.
 * CameraBrain ranks these cameras by priority and activation serial, then calls Pose on the one it
 * shows.
 */
#include "engine/camera/VirtualCamera.h"

#include "engine/camera/CameraBrain.h"
#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

namespace eng {

void VirtualCamera::Fields(FieldBinder& b) {
    b.Field("priority", priority);
    b.Field("follow", follow);
    b.Field("followOffset", followOffset);
    b.Field("lookAt", lookAt);
    b.Field("fieldOfView", fieldOfView);
}

void VirtualCamera::Validate(LevelCheck& c) const {
    c.Require(fieldOfView >= 1 && fieldOfView <= 179, "fieldOfView", "an angle in 1 .. 179 degrees");
}

void VirtualCamera::OnEnable() { activationSerial_ = runtime().System<CameraDirector>().NextActivationSerial(); }

CameraPose VirtualCamera::Pose() {
    Transform& t = transform();
    // Moves before turning, because the facing below is measured from the new position: a target
    // at the origin with offset (0, 5, -10) gives the direction (0, -5, 10).
    if (Transform* target = follow.get()) t.SetPosition(target->position() + followOffset);
    if (Transform* target = lookAt.get()) {
        const Vec3 to = target->position() - t.position();
        // A target on the camera itself gives no direction; keep the last facing.
        if (glm::length(to) > 1e-6f) t.SetRotation(LookRotation(to));
    }
    return {t.position(), t.rotation(), fieldOfView};
}

}  // namespace eng

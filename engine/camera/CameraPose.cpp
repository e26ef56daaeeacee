/*
 * Blends two camera poses, linearly for position and field of view, spherically for rotation.
 */
#include "engine/camera/CameraPose.h"

namespace eng {

CameraPose Mix(const CameraPose& a, const CameraPose& b, float k) {
    CameraPose p;
    p.position = glm::mix(a.position, b.position, k);
    // q and -q are the same rotation; this picks the sign nearer to a.
    const Quat to = glm::dot(a.rotation, b.rotation) < 0 ? -b.rotation : b.rotation;
    p.rotation = glm::normalize(glm::slerp(a.rotation, to, k));
    p.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * k;
    return p;
}

}  // namespace eng

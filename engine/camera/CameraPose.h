#pragma once

#include "engine/core/Math.h"

namespace eng {

// What a camera shows from: where it is, which way it faces, how wide it sees.
struct CameraPose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // [Units: degrees] vertical

    Vec3 forward() const { return rotation * kForward; }
    Vec3 right() const { return rotation * kRight; }
    Vec3 up() const { return rotation * kUp; }
};

// k = 0 gives a, 1 gives b; rotation the short way round.
CameraPose Mix(const CameraPose& a, const CameraPose& b, float k);

}  // namespace eng

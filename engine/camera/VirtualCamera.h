#pragma once

#include "engine/camera/CameraPose.h"
#include "engine/core/Component.h"

#include <cstdint>

namespace eng {

// A place to show the park from. The CameraBrain shows the active one of highest priority
// (the most recently activated among equals); switching views is done by activating and
// deactivating these, never by moving the real camera.
//
// Position: with `follow` set, the target's world position plus `followOffset` (a world-space
// vector); otherwise the object's own world position. Orientation: facing `lookAt` when set,
// otherwise the object's own rotation (the level's Euler angles). The computed pose is written
// to the object's transform, so code reading it sees what the camera shows from.
class VirtualCamera : public Component {
public:
    int priority = 10;             // higher wins
    Ref<Transform> follow;
    Vec3 followOffset{0, 0, 0};    // [Units: m] world-space offset from the follow target
    Ref<Transform> lookAt;
    float fieldOfView = 60;        // [Units: degrees] vertical [Limit: 1 .. 179]

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;

    // Updates the object's transform from follow and look-at targets and returns the pose.
    CameraPose Pose();
    Vec3 forward() { return Pose().forward(); }
    Vec3 right() { return Pose().right(); }

    const Vec3& GetFollowOffset() const { return followOffset; }
    void SetFollowOffset(const Vec3& offset) { followOffset = offset; }

    // Rises each time the camera becomes active and enabled; ties in priority go to the
    // highest value.
    std::uint64_t activationSerial() const { return activationSerial_; }

private:
    std::uint64_t activationSerial_ = 0;
};

}  // namespace eng

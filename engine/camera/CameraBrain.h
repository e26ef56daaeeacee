#pragma once

#include "engine/camera/CameraPose.h"
#include "engine/core/Component.h"
#include "engine/core/Ease.h"
#include "engine/core/System.h"

#include <cstdint>
#include <optional>
#include <string>

namespace eng {

class VirtualCamera;

// Sits on the main camera's object and places it where the chosen virtual camera is. A change
// of virtual camera blends over `defaultBlend` seconds from the pose shown in the previous
// frame, so a blend that starts mid-blend starts from wherever the view had got to.
//
// Timing follows the loop's rule for timers: the frame a new camera wins still shows the old
// pose, and the blend is over `defaultBlend` seconds later. The brain commits its pose in
// loop step 8; until the first frame every query cuts straight to the current winner.
class CameraBrain : public Component {
public:
    float defaultBlend = 2.0f;             // [Units: s] [Limit: >= 0] 0 cuts
    std::string blendEase = "InOutQuad";   // an ease name (Linear, OutQuad, InOutQuad, ...)
    bool realTime = false;                 // blends ignore the time scale

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;

    // The virtual camera shown (or blended to); nullptr when none is active.
    VirtualCamera* ActiveVirtualCamera();
    bool isBlending() const { return blending_; }

    // The pose shown now: the one committed in the last step 8, or before the first frame a
    // cut to the current winner. Also written to the object's transform.
    CameraPose pose();

    // Loop step 8.
    void Step();

    // The winner among active and enabled virtual cameras right now.
    VirtualCamera* Choose() const;

private:
    void Show(const CameraPose& p);

    std::optional<CameraPose> shown_;
    Ref<VirtualCamera> live_;
    CameraPose blendFrom_;
    double blendElapsed_ = 0;
    double blendDuration_ = 0;
    bool blending_ = false;
    std::uint64_t steppedFrame_ = 0;
};

// Runs every brain in loop step 8 and hands out activation serials.
class CameraDirector : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::Camera; }
    void OnLateFrame() override;
    std::uint64_t NextActivationSerial() { return ++serial_; }

private:
    std::uint64_t serial_ = 0;
};

}  // namespace eng

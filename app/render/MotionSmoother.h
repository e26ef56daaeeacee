#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace eng {
class Runtime;
class SceneObject;
}  // namespace eng

namespace app {

struct Placement {
    eng::Vec3 position{0, 0, 0};
    eng::Quat rotation{1, 0, 0, 0};
    eng::Vec3 scale{1, 1, 1};

    bool operator==(const Placement&) const = default;
    eng::Mat4 Matrix() const;
    static Placement Of(const eng::SceneObject& object);
};

// Draws objects that only move in fixed physics steps between their last two step
// placements, so a body stepped at 50 Hz glides on a 60 or 144 Hz screen instead of
// stuttering. Objects that also move between steps (navigation, tweens, frame code) already
// move every frame and are drawn where they are. Purely visual: the simulation never sees it.
class MotionSmoother {
public:
    // [Units: m] A step that moves an object further than this is a teleport, not motion.
    static constexpr float kTeleportDistance = 3.0f;

    explicit MotionSmoother(eng::Runtime& runtime);
    ~MotionSmoother();
    MotionSmoother(const MotionSmoother&) = delete;
    MotionSmoother& operator=(const MotionSmoother&) = delete;

    // Starts (or keeps) following an object from now on; objects not asked for again within a
    // frame are forgotten at the next EndFrame.
    void Track(eng::SceneObject& object);
    // After every RunFrame: reads the frame's fixed steps and tells step movers from frame movers.
    void EndFrame();

    // Where to draw a tracked object (its own placement when it is not tracked).
    Placement PlacementOf(const eng::SceneObject& object) const;
    eng::Mat4 WorldOf(const eng::SceneObject& object) const { return PlacementOf(object).Matrix(); }
    // How far between its last two steps the frame is: 0 at a step, towards 1 just before the next.
    float alpha() const { return alpha_; }

private:
    friend class StepSnapshots;
    struct Entry {
        eng::Ref<eng::SceneObject> object;
        Placement previous;  // at the step before the last one
        Placement last;      // at the last step
        bool stepMover = false;
        std::uint64_t wantedFrame = 0;
    };
    void Snapshot();

    eng::Runtime& runtime_;
    class StepSnapshots* hook_ = nullptr;
    std::unordered_map<int, Entry> entries_;
    int stepsThisFrame_ = 0;
    double accumulator_ = 0;
    float alpha_ = 0;
};

}  // namespace app

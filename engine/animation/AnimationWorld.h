#pragma once

#include "engine/core/Ref.h"
#include "engine/core/System.h"

#include <vector>

namespace eng {

class Animator;

// Steps every active and enabled animator in loop step 7, in component creation order, by
// the frame's scaled time.
class AnimationWorld : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::Animation; }

    // A new animator exists; the walk order is rebuilt before the next step.
    void MarkDirty() { dirty_ = true; }
    // On (the default), resting animators only count time (Animator::resting); off, every
    // step runs in full, which gives the very same run, only slower.
    void SetRestingShortcut(bool on) { restingShortcut_ = on; }
    // Animator steps so far that were a resting animator's clocks alone.
    long long restingSteps() const { return restingSteps_; }

    void OnAnimate() override;
    void OnSceneUnloading() override;

private:
    std::vector<Ref<Animator>> animators_;
    bool dirty_ = true;
    bool restingShortcut_ = true;
    long long restingSteps_ = 0;
};

}  // namespace eng

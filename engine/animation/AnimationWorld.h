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

    void OnAnimate() override;
    void OnSceneUnloading() override;

private:
    std::vector<Ref<Animator>> animators_;
    bool dirty_ = true;
};

}  // namespace eng

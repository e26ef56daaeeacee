#include "engine/animation/AnimationWorld.h"

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"

namespace eng {

void AnimationWorld::OnAnimate() {
    if (dirty_) {
        // The scene keeps components in creation order, which a list fed by OnCreate would
        // not be (an object activated late creates its animator late).
        animators_.clear();
        for (Animator* a : runtime().scene().FindAll<Animator>(true)) animators_.push_back(a->RefAs<Animator>());
        dirty_ = false;
    }
    const double dt = runtime().time().delta();
    // Animators created by an event during this walk join from the next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i].get();
        if (!a || a->destroyed() || !a->isActiveAndEnabled()) continue;
        if (restingShortcut_ && a->resting()) ++restingSteps_;
        a->Step(dt, restingShortcut_);
    }
}

void AnimationWorld::OnSceneUnloading() {
    animators_.clear();
    dirty_ = true;
}

}  // namespace eng

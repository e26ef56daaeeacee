#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Receives animation events of a model: a clip's event calls ResetPunch by name, so the
// punch plays once per request instead of repeating while the bool stays set.
class AnimationEventFunction : public eng::Component {
public:
    eng::Ref<eng::Animator> animator;

    void Fields(eng::FieldBinder& b) override;
    void ResetPunch();
};

}  // namespace game

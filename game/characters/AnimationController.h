#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/characters/AnimState.h"
#include "game/characters/HumanItem.h"
#include "game/characters/ItemType.h"

#include <string>
#include <vector>

namespace game {

// The animator state each enumerated state plays on its layer; null for a state that is only
// recorded (nothing is played). The renderer draws a pose for every state named here.
const char* BaseLayerState(AnimState state);
const char* UpperBodyLayerState(UpperBodyAnimState state);

// The one way game code animates a character: enumerations in, animator state names out,
// with repeated requests for the state already recorded dropped (a cross-fade restarts the
// state it fades to, so walking code calling Walk every step would freeze the legs).
class AnimationController : public eng::Component {
public:
    // Cross-fade length as a fraction of the state being left.
    static constexpr float transitionDuration = 0.15f;
    static constexpr const char* kBaseLayer = "Base Layer";
    static constexpr const char* kUpperBodyLayer = "UpperBody";

    eng::Ref<eng::Animator> animator;
    std::vector<eng::Ref<HumanItem>> animationItems;  // searched in list order
    AnimState currentState = AnimState::Idle;
    UpperBodyAnimState currentUpperBodyState = UpperBodyAnimState::Empty;

    void Fields(eng::FieldBinder& b) override;

    void SetAnimationState(AnimState state);
    void SetUpperBodyAnimationState(UpperBodyAnimState state);
    // Passes names through unchanged: an unknown layer or state is the animator's to ignore.
    void SetAnimation(const std::string& animName, const std::string& layer, bool transition);
    void SetItem(ItemType itemType, bool value);
};

}  // namespace game

/*
 * Turns pose requests into animator state names, cross-fading the full body and switching the
 * upper body at once. Each setter compares the request with its recorded state, records the new
 * one, and passes the name, if there is one, to SetAnimation, where the animator is driven.
 * Callers that use SetAnimation directly, as Customer::HoldItem does, leave the recorded states
 * untouched.
 */
#include "game/characters/AnimationController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FieldBinder.h"

namespace game {

const char* BaseLayerState(AnimState state) {
    switch (state) {
        case AnimState::Idle: return "Idle";
        case AnimState::Walk: return "Walk";
        case AnimState::Sit: return "Sit";
        case AnimState::SitAfraid: return "SitAfraid";
        case AnimState::Carousel: return "Carousel";
        case AnimState::FlyingCarpet: return "FlyingCarpet";
        case AnimState::FreeFall: return "FreeFall";
        case AnimState::BumperCar: return "BumperCar";
        case AnimState::Sleep: return "Sleep";
        case AnimState::Toilet: break;
    }
    // A number outside the enumeration ends here too. Without a default label, the compiler can
    // still warn when a new state has no case.
    return nullptr;
}

const char* UpperBodyLayerState(UpperBodyAnimState state) {
    switch (state) {
        case UpperBodyAnimState::Empty: return "Empty";
        case UpperBodyAnimState::Carry: return "Carry";
        case UpperBodyAnimState::Host:
        case UpperBodyAnimState::Toilet: break;
    }
    return nullptr;
}

void AnimationController::Fields(eng::FieldBinder& b) {
    b.Field("animator", animator);
    b.Field("animationItems", animationItems);
    b.Field("currentState", currentState);
    b.Field("currentUpperBodyState", currentUpperBodyState);
}

void AnimationController::SetAnimationState(AnimState state) {
    // While the default Idle is recorded, a first request for Idle ends here and the animator
    // keeps its starting state.
    if (state == currentState) return;
    // Recorded first, so a state with nothing to play still counts as the current one.
    currentState = state;
    // After Sit, Toilet is recorded but Sit stays on screen; a following Sit differs from Toilet
    // and fades in again.
    if (const char* name = BaseLayerState(state)) SetAnimation(name, kBaseLayer, true);
}

void AnimationController::SetUpperBodyAnimationState(UpperBodyAnimState state) {
    if (state == currentUpperBodyState) return;
    currentUpperBodyState = state;
    if (const char* name = UpperBodyLayerState(state)) SetAnimation(name, kUpperBodyLayer, false);
}

void AnimationController::SetAnimation(const std::string& animName, const std::string& layer, bool transition) {
    eng::Animator* a = animator.get();
    if (!a) return;
    const int index = a->LayerIndex(layer);
    if (transition) a->CrossFade(animName, transitionDuration, index, 0.0f);
    else a->Play(animName, index);
}

void AnimationController::SetItem(ItemType itemType, bool value) {
    for (const eng::Ref<HumanItem>& ref : animationItems) {
        HumanItem* item = ref.get();
        // Destroyed entries are skipped, and the search ends at the first match, so a second item
        // of the same type is left alone.
        if (!item || item->GetItemType() != itemType) continue;
        item->object().SetActive(value);
        return;
    }
    log().Info("There is no" + ItemTypeName(itemType));
}

}  // namespace game

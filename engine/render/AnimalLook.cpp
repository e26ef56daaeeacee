/*
 * Binds and checks the look of a small animal, and finds the animator it is posed from with the
 * same search that characters use.
 */
#include "engine/render/AnimalLook.h"

#include "engine/animation/Animator.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/render/CharacterLook.h"

namespace eng {

void AnimalLook::Fields(FieldBinder& b) {
    b.Field("furColor", furColor);
    b.Field("bellyColor", bellyColor);
    b.Field("eyeColor", eyeColor);
    b.Field("length", length);
}

void AnimalLook::Validate(LevelCheck& c) const { c.Require(length > 0, "length", "a length > 0 metres"); }

Animator* AnimalLook::animator() {
    if (Animator* a = animator_.get()) return a;
    // The search runs once; after that, an empty reference gives nullptr without walking the
    // hierarchy again.
    if (searched_) return nullptr;
    searched_ = true;
    Animator* a = CharacterLook::FindAnimator(object());
    if (a) animator_ = a->RefAs<Animator>();
    return a;
}

}  // namespace eng

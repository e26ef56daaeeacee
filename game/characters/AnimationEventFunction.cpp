/*
 * Binds the animator and exposes ResetPunch as a named operation that clears the "Punch" bool when
 * an animator is set.
 */
#include "game/characters/AnimationEventFunction.h"

#include "engine/core/FieldBinder.h"

namespace game {

void AnimationEventFunction::Fields(eng::FieldBinder& b) {
    b.Field("animator", animator);
    b.Operation("ResetPunch", [this] { ResetPunch(); });
}

void AnimationEventFunction::ResetPunch() {
    if (eng::Animator* a = animator.get()) a->SetBool("Punch", false);
}

}  // namespace game

/*
 * Binds and checks a character's look and supplies the animator that poses it. The lookup is lazy:
 * the first request searches the hierarchy, and later ones answer from the stored reference.
 */
#include "engine/render/CharacterLook.h"

#include "engine/animation/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

namespace eng {

void CharacterLook::Fields(eng::FieldBinder& b) {
    b.Field("skinColor", skinColor);
    b.Field("hairColor", hairColor);
    b.Field("shirtColor", shirtColor);
    b.Field("pantsColor", pantsColor);
    b.Field("shoeColor", shoeColor);
    b.Field("height", height);
    b.Field("build", build);
    b.Field("hair", hair);
}

void CharacterLook::Validate(eng::LevelCheck& c) const {
    c.Require(height > 0, "height", "a height > 0 metres");
    // Both ends are allowed, so 0.5 and 2 pass while 2.1 is reported.
    c.Require(build >= 0.5f && build <= 2.0f, "build", "a width factor in 0.5 .. 2");
}

eng::Animator* CharacterLook::animator() {
    if (eng::Animator* a = animator_.get()) return a;
    // Figures without an animator are common (props, statues): look once, not every frame.
    if (searched_) return nullptr;
    // Set before the result is known, so that a miss is remembered too; an animator added later is
    // not picked up.
    searched_ = true;
    eng::Animator* a = FindAnimator(object());
    if (a) animator_ = a->RefAs<eng::Animator>();
    return a;
}

eng::Animator* CharacterLook::FindAnimator(SceneObject& o) {
    // An animator on a child wins over one on a parent, since parents are asked only when this
    // finds nothing.
    eng::Animator* a = o.GetComponentInChildren<eng::Animator>(true);
    return a ? a : o.GetComponentInParent<eng::Animator>();
}

}  // namespace eng

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Animator;
class SceneObject;

// How a character is drawn: a low-poly figure (legs, body, arms, head, hair) in these colours,
// posed each frame from the animator on its object (or below it). Feet stand on the object's
// origin and the figure faces the object's +Z. A render shape on the same object is not drawn:
// levels may keep a placeholder capsule there for headless tools.
class CharacterLook : public Component {
public:
    Vec4 skinColor{0.95f, 0.76f, 0.60f, 1};
    Vec4 hairColor{0.30f, 0.18f, 0.10f, 1};
    Vec4 shirtColor{0.20f, 0.48f, 0.86f, 1};
    Vec4 pantsColor{0.22f, 0.24f, 0.32f, 1};
    Vec4 shoeColor{0.12f, 0.10f, 0.09f, 1};
    float height = 1.7f;  // [Units: m] feet to crown, standing [Limit: > 0]
    float build = 1.0f;   // [Units: times a typical width] [Limit: 0.5 .. 2]
    bool hair = true;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // The animator the pose follows: on this object, else below it, else above it.
    Animator* animator();
    // The animator a look on `o` follows: on `o`, else below it (inactive children included),
    // else above it; nullptr when there is none.
    static Animator* FindAnimator(SceneObject& o);

private:
    Ref<Animator> animator_;
    bool searched_ = false;
};

}  // namespace eng

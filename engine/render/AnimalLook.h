#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Animator;

// How a small animal is drawn: a low-poly long-eared critter in these colours, posed each
// frame from the animator on its object (or below or above it): "Run" hops, one hop per
// cycle of the state, anything else sits. Feet stand on the object's origin and it faces the
// object's +Z. A render shape on the same object is not drawn: levels may keep a placeholder
// there for headless tools.
class AnimalLook : public Component {
public:
    Vec4 furColor{0.58f, 0.47f, 0.36f, 1};
    Vec4 bellyColor{0.94f, 0.91f, 0.86f, 1};  // tail and inner ears
    Vec4 eyeColor{0.07f, 0.05f, 0.05f, 1};
    float length = 0.45f;  // [Units: m] nose to tail, sitting [Limit: > 0]

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // The animator the pose follows: on this object, else below it, else above it.
    Animator* animator();

private:
    Ref<Animator> animator_;
    bool searched_ = false;
};

}  // namespace eng

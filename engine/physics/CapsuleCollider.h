#pragma once

#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider.h"

#include <utility>
#include <vector>

namespace eng {

enum class CapsuleAxis { X, Y, Z };

template <>
struct EnumNames<CapsuleAxis> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names{{"X", 0}, {"Y", 1}, {"Z", 2}};
        return &names;
    }
};

// A capsule: a cylinder with half-sphere ends. The radius scales with the larger of the two
// axes across it, the height with the axis along it.
class CapsuleCollider : public Collider {
public:
    // [Units: m, local] [Limit: > 0 to collide]
    float radius = 0.5f;
    // [Units: m, local] [Limit: >= 0] Tip to tip; below 2 × radius the capsule is a sphere.
    float height = 2.0f;
    CapsuleAxis axis = CapsuleAxis::Y;

    ColliderGeometry Geometry() const override;
    // The navigation bake reads upright capsules as capsules, lying ones as their bounding box.
    ShapeDesc LocalShape() const override;
    void Fields(FieldBinder& b) override;
};

}  // namespace eng

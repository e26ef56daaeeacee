#pragma once

#include "engine/physics/Collider.h"

namespace eng {

// A sphere; under non-uniform scale it takes the largest axis.
class SphereCollider : public Collider {
public:
    // [Units: m, local] [Limit: > 0 to collide]
    float radius = 0.5f;

    ColliderGeometry Geometry() const override;
    void Fields(FieldBinder& b) override;
};

}  // namespace eng

#pragma once

#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider : public Collider {
public:
    // [Units: m, local] [Limit: > 0 on every axis to collide] Full extents.
    Vec3 size{1, 1, 1};

    ColliderGeometry Geometry() const override;
    void Fields(FieldBinder& b) override;
};

}  // namespace eng

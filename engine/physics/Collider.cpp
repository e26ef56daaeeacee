/*
 * Registers a collider with the physics world and answers which rigid body it moves with. Enabling
 * finds the world and adds the collider; disabling and destroying remove it; the destructor has
 * the world forget it. The entry_ pointer, set while registered, decides how the body is found:
 * through the entry, or by walking up the parents. Validation and the generic shape description
 * both start from the derived class's Geometry, so a new kind of solid needs a case in both
 * switches.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <string>

namespace eng {

Collider::Collider() = default;

Collider::~Collider() {
    if (world_) world_->Forget(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    // While registered, the entry's word is final: an entry without a body means static, and the
    // parents are not searched.
    if (entry_) return entry_->body ? entry_->body->rb : nullptr;
    // Not in a world (inactive, or just gone): look the way the world would, also among
    // components already destroyed, so a collider that just left still names its body.
    for (const SceneObject* o = &object(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->enabled()) return rb;
    return nullptr;
}

SceneObject& Collider::body() const {
    RigidBody* rb = attachedRigidBody();
    return rb ? rb->object() : object();
}

void Collider::Validate(LevelCheck& c) const {
    const std::string limit = std::to_string(static_cast<int>(kMaxExtent));
    const ColliderGeometry g = Geometry();
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            c.Require(std::max({g.size.x, g.size.y, g.size.z}) <= kMaxExtent, "size", "extents of at most " + limit + " m");
            break;
        case ColliderGeometry::Kind::Sphere:
            c.Require(g.size.x <= kMaxExtent, "radius", "a radius of at most " + limit + " m");
            break;
        case ColliderGeometry::Kind::Capsule:
            c.Require(g.size.x <= kMaxExtent, "radius", "a radius of at most " + limit + " m");
            c.Require(g.size.y <= kMaxExtent, "height", "a height of at most " + limit + " m");
            break;
    }
    // Absolute values make an offset of -5 count like one of 5.
    const Vec3 off = glm::abs(center);
    c.Require(std::max({off.x, off.y, off.z}) <= LevelLoader::kMaxWorldCoordinate, "center",
              "a centre at most " + std::to_string(static_cast<int>(LevelLoader::kMaxWorldCoordinate)) +
                  " m from the object on each axis");
}

ShapeDesc Collider::LocalShape() const {
    const ColliderGeometry g = Geometry();
    ShapeDesc d;
    d.center = center;
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: d.kind = ShapeDesc::Kind::Box; d.size = g.size; break;
        case ColliderGeometry::Kind::Sphere: d.kind = ShapeDesc::Kind::Sphere; d.size = Vec3(g.size.x); break;
        case ColliderGeometry::Kind::Capsule:
            d.kind = ShapeDesc::Kind::Capsule;
            // A radius of 0.5 and a height of 2 become (0.5, 2, 0.5). The axis is not carried
            // over, so this form fits a capsule standing along Y.
            d.size = Vec3(g.size.x, g.size.y, g.size.x);
            break;
    }
    return d;
}

void Collider::Fields(FieldBinder& b) {
    b.Field("isTrigger", isTrigger);
    b.Field("center", center);
}

void Collider::OnEnable() {
    // The pointer is kept after a disable, so the later hooks and the destructor can still reach
    // the world.
    if (!world_) world_ = &runtime().System<PhysicsWorld>();
    world_->Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_) world_->Remove(*this);
}

}  // namespace eng

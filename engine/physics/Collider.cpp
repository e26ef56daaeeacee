/*
 * Ties a collider to its runtime's physics world and answers which body it moves with. Enabling
 * looks the world up once and registers; disabling and destruction both unregister, and the
 * destructor tells the world to forget the collider. While registered, the world's entry decides
 * the body; otherwise the object and its parents are searched.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace eng {

Collider::Collider() = default;

Collider::~Collider() {
    if (world_) world_->Forget(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    // An entry without a body means static, so the parent search is skipped.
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

ShapeDesc Collider::LocalShape() const {
    const ColliderGeometry g = Geometry();
    ShapeDesc d;
    d.center = center;
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: d.kind = ShapeDesc::Kind::Box; d.size = g.size; break;
        case ColliderGeometry::Kind::Sphere: d.kind = ShapeDesc::Kind::Sphere; d.size = Vec3(g.size.x); break;
        case ColliderGeometry::Kind::Capsule:
            d.kind = ShapeDesc::Kind::Capsule;
            // Radius goes in x and z, height in y; g.axis is dropped here.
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
    if (!world_) world_ = &runtime().System<PhysicsWorld>();
    world_->Add(*this);
}

void Collider::OnDisable() {
    // Leaves world_ set, so the destructor can still reach the world.
    if (world_) world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_) world_->Remove(*this);
}

}  // namespace eng

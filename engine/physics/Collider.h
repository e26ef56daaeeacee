#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/ShapeProvider.h"
#include "engine/level/LevelLoader.h"

#include <cstdint>

namespace eng {

class PhysicsWorld;
class RigidBody;
struct ColliderEntry;

// The solid a collider stands for, in its object's local space before scale.
struct ColliderGeometry {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    // Box: full extents. Sphere: x = radius. Capsule: x = radius, y = height from tip to tip.
    Vec3 size{1, 1, 1};
    // Capsule: the local axis its height runs along (0 = X, 1 = Y, 2 = Z).
    int axis = 1;
    bool operator==(const ColliderGeometry&) const = default;
};

// Base of the box, sphere and capsule colliders. A collider takes part in physics while it is
// active and enabled. It belongs to "its body": the object of the nearest RigidBody at or above
// its own object; without one it is static. Solid colliders block bodies and raise OnCollide;
// triggers only raise OnBodyEnter/Stay/Leave. The shape follows the object's world scale; a
// scale of 0 on any axis takes the collider out of every contact and query until it grows back.
class Collider : public Component, public ShapeProvider {
public:
    Collider();
    ~Collider() override;

    // [Units: m] The largest extent, radius or height a collider takes: the width of the
    // world a level may place things in.
    static constexpr float kMaxExtent = 2 * LevelLoader::kMaxWorldCoordinate;

    bool isTrigger = false;
    // [Units: m, local] [Limit: within 100000 of 0 on each axis] Offset of the shape's centre
    // from the object's origin.
    Vec3 center{0, 0, 0};

    // The object carrying this collider's rigid body, or the collider's own object when static.
    SceneObject& body() const;
    // The rigid body it moves with; nullptr when static.
    RigidBody* attachedRigidBody() const;

    virtual ColliderGeometry Geometry() const = 0;
    ShapeDesc LocalShape() const override;

    void Fields(FieldBinder& b) override;
    // Sizes no wider than the world and a centre inside it: past them (a box of 1e30) the
    // broadphase loses every contact of the level without a word.
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    ColliderEntry* entry_ = nullptr;  // set while registered with the world
    // Bumped on every registration, so a notification queued before a collider left and came
    // back is not taken for one about its new stay.
    std::uint64_t generation_ = 0;
};

}  // namespace eng

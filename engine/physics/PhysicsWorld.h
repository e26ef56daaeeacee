#pragma once

#include "engine/core/Math.h"
#include "engine/core/System.h"
#include "engine/physics/Physics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace eng {

class Collider;
class RigidBody;

// The Bullet world of a runtime. Colliders and rigid bodies join it while they are active and
// enabled. Every fixed step of the loop it runs exactly one world step of Time::fixedDelta():
//   1. bodies pick up teleports, kinematic targets, MoveRotation and setting changes;
//      colliders pick up moves, size and scale changes; dynamic MovePosition requests are
//      swept into place;
//   2. the world steps once; a dynamic body that moved further than a fraction of its own
//      size is swept back to its first contact so it cannot pass through thin colliders;
//   3. dynamic bodies are written back to their transforms (parents before children);
//   4. notifications go out: OnBodyEnter/Stay/Leave in trigger creation order, then by the
//      other side's body creation order; then OnCollide for solid pairs that started touching,
//      in body creation order.
//
// Trigger notifications. A trigger and another collider overlap when their real shapes
// interpenetrate. A trigger pairs with solid colliders of bodies and also with static solid
// colliders. Two triggers pair only when at least one of them moves with a rigid body: a
// sensor carried by a body notices the zones it walks into, while zones laid out in a level
// never notice each other. Colliders of one body never pair with each other. Each side of a
// pair is told with the other side's collider, on every active and enabled component of the
// collider's object and, if different, of its body's object.
//
// When a side is destroyed, deactivated or has its collider disabled while a pair overlaps,
// the side that went away hears nothing more, and the remaining side gets OnBodyLeave: in the
// same step when it happened during the step (a handler switching its own zone off), at the
// next step's notifications or, if the frame has none left, at the end of the frame (step 8),
// before the memory of destroyed objects is reclaimed.
//
// Collisions come from the contacts the solver worked with, so OnCollide arrives in the step
// after the one in which the bodies first met. Kinematic bodies collide only with dynamic
// ones; triggers never block. A scene load empties the world without notifications.
class PhysicsWorld : public System {
public:
    // [Units: m/s², world]
    static constexpr Vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};

    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    SystemOrder order() const override { return SystemOrder::Physics; }

    Vec3 gravity() const;
    void SetGravity(const Vec3& gravity);

    // Registered colliders and bodies, and the objects inside Bullet (which end at zero when
    // the scene empties).
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    std::size_t simulatedObjectCount() const;

    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance);

    void OnFixedStep() override;
    void OnLateFrame() override;
    void OnSceneUnloading() override;
    void OnSceneLoaded() override;

    struct Impl;

private:
    friend class Collider;
    friend class RigidBody;
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Forget(Collider& collider);
    void Add(RigidBody& body);
    void Remove(RigidBody& body);
    void Forget(RigidBody& body);

    std::unique_ptr<Impl> impl_;
};

}  // namespace eng

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class Collider;
class PhysicsWorld;
struct BodyEntry;

// One point where a body's solids touch another solid, as the last world step found it.
struct ContactPoint {
    Collider* other = nullptr;  // the solid touched; never null in a list from GetContacts
    Vec3 point{0, 0, 0};        // [Units: m, world]
    Vec3 normal{0, 0, 0};       // [Unit vector, world] from the other solid toward this body
    float separation = 0;       // [Units: m] below 0 while the two interpenetrate
};

// Makes its object (and the colliders at or below it that have no nearer RigidBody) one
// simulated body. Dynamic bodies are moved by the world and written back to their transform
// after every step; kinematic ones follow their transform (navigation moves them) and push
// dynamic ones aside.
//
// - Reading the transform gives the last physics state plus any direct write since; a pending
//   MovePosition/MoveRotation never shows before the step that carries it out.
// - Writing the transform of the body's object or of any ancestor teleports the body at the
//   next step; it keeps its velocity.
// - MovePosition on a dynamic body moves it in the next step along a swept path: solid
//   colliders stop it, it slides along them, and it gains no velocity from the move.
// - Velocity and rotation set during OnPhysicsStep apply in that same step.
// - A body parented (at any depth) under another body never collides with it.
// - Collision layers: two bodies pass through each other when either names the other's
//   `layer` in its `ignoreLayers`. Colliders without a body are on the default layer (the
//   empty name). Layers only decide solid contacts (blocking, pushing, OnCollide, MovePosition
//   sweeps); triggers and ray casts see every layer, so a walker still notices its zones.
class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // [Units: kg] [Limit: > 0] Ignored while kinematic.
    float mass = 1.0f;
    // [Units: 1/s] [Limit: >= 0] Each step scales the velocity by 1 / (1 + linearDamping × step).
    float linearDamping = 0.0f;
    // [Units: 1/s] [Limit: >= 0] The same for the angular velocity.
    float angularDamping = 0.05f;
    // [Limit: >= 0] Against static colliders it applies as given; between two bodies the two
    // values multiply.
    float friction = 0.6f;
    // [Limit: 0..1] Share of the approach speed kept after an impact; combines like friction.
    float bounciness = 0.0f;
    bool isKinematic = false;
    bool useGravity = true;
    // Locks rotation about the world axes.
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    // Locks motion along the world axes: gravity, forces and contacts never move the body
    // along a locked one, and a velocity set along it is dropped. Locking one takes effect at
    // the next step and drops the body's speed along it.
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    // Every step's motion of the body is swept, not only a fast one's (see PhysicsWorld): it
    // never ends a step inside a solid it ran into, whatever its speed, at the cost of a
    // shape sweep per step while it moves. For bodies that are knocked about at speed in
    // tight places, where even a short step into a wall shows.
    bool continuous = false;
    // The body's collision layer by name; empty is the default layer of floors and walls.
    std::string layer;
    // Layers this body passes through (see above).
    std::vector<std::string> ignoreLayers;

    // How many layers one world tells apart, the default one included: one bit each in the
    // contact filter. Names met after that many act as the default layer.
    static constexpr int kMaxLayers = 32;

    // [Units: m/s, world] For kinematic bodies, the motion of the last step.
    Vec3 velocity() const;
    // Ignored by kinematic bodies, which only follow their transform. Locked axes keep 0.
    void SetVelocity(const Vec3& v);
    // [Units: rad] The most a body turns in one step by its angular velocity; a faster spin
    // turns it this far.
    static constexpr float kMaxTurnPerStep = 0.785f;

    // [Units: rad/s, world]
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);

    // [Units: m, world] Where the next step takes the body (see above); the last request of a
    // step wins.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    // Replaces `out` with the points where this dynamic body's solids touch other solids (not
    // triggers, not layers it passes through), as found at the start of the last world step
    // and worked on by its solver: during OnPhysicsStep, what the body is pressing against.
    // Empty for a kinematic body or one out of the world.
    void GetContacts(std::vector<ContactPoint>& out) const;

    void Fields(FieldBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    BodyEntry* entry_ = nullptr;  // set while registered with the world
    // Kept while the body is out of the world, so a re-enabled body carries on.
    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    std::optional<Vec3> movePosition_;
    std::optional<Quat> moveRotation_;
};

}  // namespace eng

#pragma once

// The Bullet side of the physics world. Only the physics module's own sources include this;
// everything above the engine sees the component headers alone.

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace eng {

class Runtime;
struct BodyEntry;

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 ToVec3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& position, const Quat& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

// What a Bullet collision object's user index says its user pointer is.
enum ObjectTag : int { kTagCollider = 1, kTagBody = 2 };

// Broadphase groups. Kinematic bodies and static colliders meet only dynamic bodies in the
// solver. Triggers take part in the broadphase so it keeps their candidate pairs up to date
// as things move, but never in the narrowphase of the world step (see NestingDispatcher):
// their overlaps are tested after the step (see DetectOverlaps). A static trigger's pairs
// with static solids are not kept here; they are worked out once and cached.
enum FilterGroup : int {
    kGroupDynamic = 1 << 6,
    kGroupKinematic = 1 << 7,
    kGroupStatic = 1 << 8,
    kGroupStaticTrigger = 1 << 9,
    kGroupBodyTrigger = 1 << 10,
};
inline constexpr int kGroupTriggers = kGroupStaticTrigger | kGroupBodyTrigger;
inline constexpr int kMaskDynamic = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupTriggers;
inline constexpr int kMaskKinematic = kGroupDynamic | kGroupTriggers;
inline constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
inline constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
inline constexpr int kMaskBodyTrigger = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupTriggers;

// One registered collider.
struct ColliderEntry {
    Collider* collider = nullptr;
    BodyEntry* body = nullptr;  // the rigid body it moves with; null when static
    // What the Bullet shape was last built from.
    ColliderGeometry geometry;
    Vec3 scale{1, 1, 1};
    bool trigger = false;
    std::unique_ptr<btConvexShape> shape;       // null while degenerate (zero size or scale)
    std::unique_ptr<btCollisionObject> object;  // static solids and every trigger own one
    int child = -1;                             // a body's solids: index in its compound
    // Transform chain stamp at the last sync: up to the root when static, up to the body's
    // object otherwise.
    std::uint64_t stamp = 0;
    // Bumped whenever its Bullet placement changes.
    std::uint64_t version = 0;
    // A static trigger's overlaps with static solids, valid while neither it nor any static
    // solid changed (see staticEpoch).
    std::vector<ColliderEntry*> staticHits;
    std::uint64_t staticHitsEpoch = 0;
    std::uint64_t staticHitsVersion = 0;
    bool staticHitsValid = false;

    bool solidOnBody() const { return body && !trigger; }
    bool staticSolid() const { return !body && !trigger; }
};

// The RigidBody fields the world applies as numbers and switches, with the step they apply to.
struct BodyFields {
    float mass = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    float bounciness = 0;
    double step = 0;
    bool kinematic = false;
    bool gravity = false;
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;
    bool lockX = false;
    bool lockY = false;
    bool lockZ = false;
    bool continuous = false;
    bool operator==(const BodyFields&) const = default;
};

// Everything the world applies from a RigidBody's fields (the numbers kept in their ranges,
// the layers as bits); compared each step so a field written at run time takes effect at the
// next step.
struct BodySettings : BodyFields {
    std::uint32_t layerBit = 1;     // the body's layer as one bit (bit 0: the default layer)
    std::uint32_t ignoreMask = 0;   // the layers it passes through
    bool operator==(const BodySettings&) const = default;
};

// A RigidBody's fields exactly as last read, with the step they were read for: while they
// read the same, the BodySettings worked out from them would too, so the step compares these
// and skips working out the settings (layer look-ups included) for the bodies nobody edited.
struct SettingsStamp : BodyFields {
    std::string layer;
    std::vector<std::string> ignoreLayers;
    bool operator==(const SettingsStamp&) const = default;
};

// One registered rigid body: a Bullet body whose compound shape holds its solid colliders.
struct BodyEntry {
    RigidBody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> members;  // solids and triggers that move with it
    BodySettings applied;
    // The fields `applied` was last checked against; a NaN field never matches, so such a
    // body is checked every step, as before.
    SettingsStamp checked;
    bool checkedValid = false;
    // The transform state the Bullet pose last agreed with: chain stamp and world pose as the
    // transform reads them, and the Bullet pose at that moment.
    std::uint64_t stamp = 0;
    Vec3 syncedPosition{0, 0, 0};
    Quat syncedRotation{1, 0, 0, 0};
    btTransform syncedPose = btTransform::getIdentity();
    // Pose and velocity at the start of the world step (after MovePosition).
    btTransform stepStart = btTransform::getIdentity();
    btVector3 stepVelocity{0, 0, 0};
    // [Units: m] A step that carries the body further than this is swept; 0: never.
    btScalar sweepThreshold = 0;
    bool layoutChanged = false;  // its transform chain changed: member sizes may follow
    bool writePending = false;   // a kinematic MovePosition/MoveRotation to write back
    // A kinematic body's velocities as Bullet last worked them out for a step in which it
    // stood still, and that step's length: while it stays still they would come out the same.
    bool restSaved = false;
    btScalar restStep = 0;
    btVector3 restLinear{0, 0, 0};
    btVector3 restAngular{0, 0, 0};

    bool kinematic() const { return applied.kinematic; }
};

// An overlap between a trigger and another collider, or (for one step) two solids that
// started touching. Side 0 is the trigger (the earlier-created one of two triggers), or the
// solid whose body came first.
struct ContactPair {
    std::array<Collider*, 2> side{nullptr, nullptr};  // null once that collider's memory went
    std::array<std::uint64_t, 2> generation{0, 0};
    std::array<bool, 2> entered{false, false};  // that side got OnBodyEnter and no Leave since
};

// The last shape test of a trigger against one collider, and what it was made on. GJK gives
// the same answer on the same shapes at the same poses, so while nothing moved into, out of
// or within the pair the answer is reused (a visitor standing in a line zone, a bench).
struct OverlapTest {
    std::array<std::uint64_t, 2> generation{0, 0};  // the colliders' registrations
    std::array<std::uint64_t, 2> version{0, 0};     // their shapes and placements
    std::array<const btConvexShape*, 2> shape{nullptr, nullptr};
    std::array<btTransform, 2> pose{btTransform::getIdentity(), btTransform::getIdentity()};
    bool overlap = false;
    std::uint64_t usedAt = 0;  // the step it was last asked for
};

struct PairKeyHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
        return std::hash<std::uint64_t>()(k.first * 0x9e3779b97f4a7c15ULL ^ k.second);
    }
};

struct Notice {
    enum class Kind { Enter, Stay, Leave, Collide };
    Kind kind = Kind::Enter;
    ContactPair* pair = nullptr;
    // Collide only: contact point, normal pointing toward side 0, side 1's velocity minus
    // side 0's.
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    btVector3 relativeVelocity{0, 0, 0};
};

// Skips narrowphase work for triggers (tested apart) and between a body and the bodies
// parented under it (a rider on a car).
class NestingDispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// Bullet refreshes the bounds of every active object at the start of each step. Here every
// object gets fresh bounds whenever it moves (see RefreshDynamicBounds for the moves of the
// step itself), so that pass would only repeat work.
//
// Bullet also works out the velocity of every kinematic body from its motion each step; for
// a body that stood still in the last step and still does, the same sums would give the same
// velocities, so it is passed over (most visitors stand in lines).
class SteppedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {}

protected:
    void saveKinematicState(btScalar timeStep) override;
};

// True when one of the two is a rigid body whose object lies under the other's.
bool BodiesNested(const btCollisionObject* a, const btCollisionObject* b);
// False when the layers of the two tell them to pass through each other.
bool LayersMeet(const btCollisionObject* a, const btCollisionObject* b);

struct PhysicsWorld::Impl {
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;  // creation orders, side 0 first

    explicit Impl(Runtime& runtime);
    ~Impl();

    Runtime& runtime;
    Vec3 gravity = kDefaultGravity;

    // Declared in the order Bullet needs them built; torn down in reverse.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<NestingDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<SteppedWorld> world;

    // Registered entries, each list in creation order.
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    // Every component holding a pointer to this world, registered or not, so the world can
    // clear those pointers if it goes first.
    std::unordered_set<Collider*> knownColliders;
    std::unordered_set<RigidBody*> knownBodies;

    std::map<PairKey, std::unique_ptr<ContactPair>> overlaps;  // trigger pairs overlapping now
    std::vector<PairKey> touching;                             // solid pairs touching, sorted
    std::vector<std::unique_ptr<ContactPair>> retired;         // pairs only queued notices use
    std::uint64_t staticEpoch = 0;  // bumped whenever a static solid is placed, moved or taken out
    // Trigger shape tests by (trigger, other) creation orders; those not asked for in a step
    // are dropped at its end.
    std::unordered_map<PairKey, OverlapTest, PairKeyHash> overlapTests;
    std::uint64_t overlapStep = 0;
    std::vector<Notice> queue;                                 // notifications not yet sent
    std::vector<Notice> collisionNotices;                      // this step's, queued after its trigger ones
    // Layer names seen so far, in the order met; a name's bit is its index + 1 (bit 0 is the
    // default layer). Names beyond the bits available fall back to the default layer.
    std::vector<std::string> layerNames;
    bool dispatching = false;
    bool unloading = false;

    // --- registration (PhysicsWorld.cpp) ---
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(RigidBody& rb);
    void Remove(RigidBody& rb);
    BodyEntry* Resolve(const Collider& c) const;
    void Rebind(ColliderEntry& e, BodyEntry* body);
    void Build(ColliderEntry& e);
    void Place(ColliderEntry& e);
    void Unplace(ColliderEntry& e);
    void Moved(ColliderEntry& e);
    btTransform LocalPose(const ColliderEntry& e) const;
    void RefreshBody(BodyEntry& b);
    void ApplySettings(BodyEntry& b, bool inWorld);
    BodySettings WantedSettings(const RigidBody& rb, double step);
    static bool SameFields(const SettingsStamp& stamp, const RigidBody& rb, double step);
    static void Record(SettingsStamp& stamp, const RigidBody& rb, double step);
    std::uint32_t LayerBit(const std::string& name);
    void WakeAround(const btCollisionObject& object);

    // --- the step (PhysicsWorld.cpp) ---
    void Step();
    void SyncBodies();
    void SyncColliders(bool staticsOnly);
    void ApplyMoves();
    void SweepFastBodies();
    void WriteBack();
    void PlaceBodyTriggers();
    void RefreshDynamicBounds();

    // --- sweeps (PhysicsSweep.cpp) ---
    struct SweepHit {
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
    };
    // The first solid the body's solids run into when translated by `motion` from `from`.
    bool SweepBody(const BodyEntry& b, const btTransform& from, const btVector3& motion, SweepHit& hit) const;
    // Moves from `from` by `motion`, sliding along what blocks the way; returns the end point.
    // Each leg ends a skin short of its blocker, or a skin into it (see Slide).
    enum class SlideEnd { Short, Touching };
    btVector3 Slide(const BodyEntry& b, const btTransform& from, btVector3 motion, SlideEnd end = SlideEnd::Short) const;
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance);

    // --- notifications (PhysicsContacts.cpp) ---
    void DetectCollisions();
    void ContactsOf(const BodyEntry& b, std::vector<ContactPoint>& out) const;
    void DetectOverlaps();
    void StaticHitsOf(ColliderEntry& trigger);
    bool TriggerOverlaps(const ColliderEntry& trigger, const btTransform& pose, const ColliderEntry& other,
                         const btTransform& otherPose);
    void Depart(Collider& c);
    void ForgetMemory(const Collider& c);
    void Dispatch();
    void Deliver(const Notice& n);
    void NotifySide(const Notice& n, int side);
    void ClearContacts();
    // The side's collider is still the one the pair was made with, and registered.
    static bool Alive(const ContactPair& p, int side);
};

// Creation order of the body a collider moves with, or its own when static.
std::uint64_t BodyOrder(const ColliderEntry& e);
// The object standing for a collider's body.
SceneObject& BodyObject(const ColliderEntry& e);
// The collider behind a hit on a Bullet object (`child`: compound child index, or -1).
ColliderEntry* EntryOf(const btCollisionObject* object, int child);

}  // namespace eng

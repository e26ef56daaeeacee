#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cmath>

namespace eng {

namespace {

// [Units: m] Below this an extent counts as zero: the shape would have no volume.
constexpr float kMinExtent = 1e-5f;
// [Units: m] Bullet's usual box margin; small boxes get a smaller one so the rounding never
// eats the box.
constexpr btScalar kBoxMargin = 0.04f;
// [Units: kg] Keeps a body with a zero or negative mass from getting an infinite inverse mass.
constexpr float kMinMass = 1e-3f;
// A dynamic body is swept after a step that carried it further than this share of the
// smallest radius among its solids: below that, Bullet's own contacts catch it.
constexpr btScalar kSweepShare = 0.5f;
// [Units: m] A continuous body is swept after any step that moved it further than this: a
// shorter step cannot take it noticeably into anything.
constexpr btScalar kContinuousSweep = 0.001f;
// Static colliders are neutral in Bullet's product of the two sides, so a body's own friction
// and bounciness apply as given against them.
constexpr btScalar kStaticFriction = 1.0f;
constexpr btScalar kStaticRestitution = 1.0f;
// The broadphase stretches a moving object's bounds ahead along its motion by this share of
// their size, so an agent walking a few centimetres a step needs new pairs every few steps
// instead of every step. Pairs come out a little looser; the shape tests decide anyway.
constexpr btScalar kBroadphasePrediction = 0.5f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A hash over the (transform, write count) pairs from `from` up to (not including) `stop`, so
// any write or re-parenting along the chain changes it. `reached` is false when `stop` is not
// an ancestor any more.
struct ChainStamp {
    std::uint64_t hash = 0;
    bool reached = false;
};

// The result depends on the order of the calls, so the same ancestors chained in a different order
// give a different stamp.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

// The test for `stop` comes before the mixing, so the stop object and everything above it stay out
// of the hash. A collider stamped up to its body therefore keeps its stamp while only the body
// moves. With a null `stop` the walk runs to the root and counts as reached.
ChainStamp StampOf(const SceneObject& from, const SceneObject* stop) {
    std::uint64_t h = 0x51ed27a3c4b1e9d7ULL;
    for (const SceneObject* o = &from; o; o = o->parent()) {
        if (o == stop) return {h, true};
        h = Mix(h, reinterpret_cast<std::uintptr_t>(o));
        h = Mix(h, o->transform().writeCount());
    }
    return {h, stop == nullptr};
}

// Number of ancestors: 0 for a root object, 1 for its children. WriteBack sorts by it.
int Depth(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

// Bullet damps by v *= (1 - d)^dt; this gives the d for which one step of `step` seconds
// scales by 1 / (1 + damping × step), the way the fields are documented.
btScalar BulletDamping(float damping, double step) {
    // Written as negated comparisons so that NaN also ends up as no damping. For damping 1 and a
    // step of 0.02 s, keep = 1.02^-50, about 0.371, so d is about 0.629; Bullet then scales by
    // 0.371^0.02 = 1 / 1.02 in each step.
    if (!(damping > 0) || !(step > 0)) return 0;
    const double keep = std::pow(1.0 + step * damping, -1.0 / step);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// The Bullet shape of a collider at a world scale; null when it has no volume.
std::unique_ptr<btConvexShape> MakeShape(const ColliderGeometry& g, const Vec3& scale) {
    // Mirrored objects have negative scales; only the size matters to a shape, so the sign is
    // dropped. One flattened axis is enough to give no shape, even for a sphere.
    const Vec3 s = glm::abs(scale);
    if (!Finite(s) || !Finite(g.size) || std::min({s.x, s.y, s.z}) < kMinExtent) return nullptr;
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            const Vec3 half = glm::abs(g.size) * s * 0.5f;
            const float smallest = std::min({half.x, half.y, half.z});
            if (smallest < kMinExtent) return nullptr;
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin is at most half the smallest half extent: a box 0.1 m thick has a half
            // extent of 0.05 and gets 0.025, while a 1 m box keeps the full 0.04.
            box->setMargin(std::min(kBoxMargin, btScalar(smallest * 0.5f)));
            return box;
        }
        case ColliderGeometry::Kind::Sphere: {
            // A Bullet sphere cannot be stretched, so the largest axis of the scale decides:
            // radius 0.5 at scale (1, 2, 1) gives 1.0.
            const float r = std::abs(g.size.x) * std::max({s.x, s.y, s.z});
            if (r < kMinExtent) return nullptr;
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderGeometry::Kind::Capsule: {
            // An axis out of range is clamped to 0..2. The radius then follows the larger scale of
            // the two other axes, and only the length follows the scale along the axis itself.
            const int axis = std::clamp(g.axis, 0, 2);
            float across = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) across = std::max(across, s[i]);
            const float r = std::abs(g.size.x) * across;
            if (r < kMinExtent) return nullptr;
            // size.y is the full height including the caps, while Bullet wants just the part
            // between them. Height 2 with radius 0.5 gives 1; height 0.8 with the same radius
            // would give -0.2 and becomes 0, which is a sphere.
            const float cylinder = std::max(0.0f, std::abs(g.size.y) * s[axis] - 2 * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

// Radius of the largest sphere about the shape's centre that fits inside it.
btScalar InnerRadius(const btConvexShape& shape) {
    btVector3 mn, mx;
    // Taken from the bounds at identity, so it is half the thinnest side: a box of 1 x 2 x 4 gives
    // 0.5. RefreshBody derives the sweep threshold from it.
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    return std::min({half.x(), half.y(), half.z()});
}

}  // namespace

namespace {

// The body's fields as written, unclamped: what a stamp records and what settings start from.
BodyFields FieldsOf(const RigidBody& rb, double step) {
    BodyFields f;
    f.mass = rb.mass;
    f.linearDamping = rb.linearDamping;
    f.angularDamping = rb.angularDamping;
    f.friction = rb.friction;
    f.bounciness = rb.bounciness;
    f.step = step;
    f.kinematic = rb.isKinematic;
    f.gravity = rb.useGravity;
    f.freezeX = rb.freezeRotationX;
    f.freezeY = rb.freezeRotationY;
    f.freezeZ = rb.freezeRotationZ;
    f.lockX = rb.freezePositionX;
    f.lockY = rb.freezePositionY;
    f.lockZ = rb.freezePositionZ;
    f.continuous = rb.continuous;
    return f;
}

}  // namespace

BodySettings PhysicsWorld::Impl::WantedSettings(const RigidBody& rb, double step) {
    BodySettings s;
    static_cast<BodyFields&>(s) = FieldsOf(rb, step);
    s.mass = std::max(rb.mass, kMinMass);
    s.friction = std::max(rb.friction, 0.0f);
    s.bounciness = std::clamp(rb.bounciness, 0.0f, 1.0f);
    s.layerBit = LayerBit(rb.layer);
    for (const std::string& name : rb.ignoreLayers) s.ignoreMask |= LayerBit(name);
    return s;
}

bool PhysicsWorld::Impl::SameFields(const SettingsStamp& k, const RigidBody& rb, double step) {
    return static_cast<const BodyFields&>(k) == FieldsOf(rb, step) && k.layer == rb.layer &&
           k.ignoreLayers == rb.ignoreLayers;
}

void PhysicsWorld::Impl::Record(SettingsStamp& k, const RigidBody& rb, double step) {
    static_cast<BodyFields&>(k) = FieldsOf(rb, step);
    k.layer = rb.layer;
    k.ignoreLayers = rb.ignoreLayers;
}

// Bit 0 belongs to the unnamed layer and names get the following bits in the order they are first
// seen: the first name gives 2, the second 4. A name keeps its bit from then on, since entries are
// only appended here. Once the table is full, a new name shares bit 0 with the unnamed layer.
std::uint32_t PhysicsWorld::Impl::LayerBit(const std::string& name) {
    if (name.empty()) return 1;
    for (std::size_t i = 0; i < layerNames.size(); ++i)
        if (layerNames[i] == name) return std::uint32_t(1) << (i + 1);
    if (layerNames.size() + 1 >= std::size_t(RigidBody::kMaxLayers)) return 1;
    layerNames.push_back(name);
    return std::uint32_t(1) << layerNames.size();
}

namespace {

// Position and rotation only: the scale is already built into the shape by MakeShape, and the
// centre offset goes through TransformPoint so that it follows the scale too.
btTransform WorldPose(const Collider& c) {
    const Transform& t = c.transform();
    return ToBt(t.TransformPoint(c.center), t.rotation());
}

// Keeps the list sorted by creation order however late a component is added or re-added, so loops
// over it run in the same order each time. The entries live behind unique_ptr, so shifting the
// list leaves their addresses, and the raw pointers held to them, valid.
template <class T>
void InsertByOrder(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item, std::uint64_t order,
                   std::uint64_t (*orderOf)(const T&)) {
    auto at = std::lower_bound(list.begin(), list.end(), order,
                               [&](const std::unique_ptr<T>& x, std::uint64_t o) { return orderOf(*x) < o; });
    list.insert(at, std::move(item));
}

std::uint64_t OrderOfCollider(const ColliderEntry& e) { return e.collider->creationOrder(); }
std::uint64_t OrderOfBody(const BodyEntry& b) { return b.rb->creationOrder(); }

}  // namespace

// --- shared helpers ---

std::uint64_t BodyOrder(const ColliderEntry& e) {
    // A collider on a body stands for the body; a static one stands for itself. BodyObject makes
    // the same choice.
    return e.body ? e.body->rb->creationOrder() : e.collider->creationOrder();
}

SceneObject& BodyObject(const ColliderEntry& e) { return e.body ? e.body->rb->object() : e.collider->object(); }

// Maps a Bullet object back to the collider that was hit. A static solid or a trigger carries its
// entry directly; a body holds several shapes, so the child index selects one and the pointer
// Build stored on that shape leads to the entry. A body without a valid child index gives null.
ColliderEntry* EntryOf(const btCollisionObject* object, int child) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kTagCollider) return static_cast<ColliderEntry*>(object->getUserPointer());
    if (object->getUserIndex() != kTagBody) return nullptr;
    const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
    if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
    return static_cast<ColliderEntry*>(compound->getChildShape(child)->getUserPointer());
}

// Walks up from each side, since either body may be the ancestor. Objects not tagged as bodies are
// never nested, so a body still collides with a static collider wherever that sits in the tree.
// The cost grows with the depth of both objects.
bool BodiesNested(const btCollisionObject* a, const btCollisionObject* b) {
    if (a->getUserIndex() != kTagBody || b->getUserIndex() != kTagBody) return false;
    const SceneObject& oa = static_cast<const BodyEntry*>(a->getUserPointer())->rb->object();
    const SceneObject& ob = static_cast<const BodyEntry*>(b->getUserPointer())->rb->object();
    for (const SceneObject* p = oa.parent(); p; p = p->parent())
        if (p == &ob) return true;
    for (const SceneObject* p = ob.parent(); p; p = p->parent())
        if (p == &oa) return true;
    return false;
}

bool LayersMeet(const btCollisionObject* a, const btCollisionObject* b) {
    // Static solids and triggers sit on the default layer and ignore nothing.
    static const BodySettings kUnlayered{};
    const auto settings = [](const btCollisionObject* o) -> const BodySettings& {
        return o->getUserIndex() == kTagBody ? static_cast<const BodyEntry*>(o->getUserPointer())->applied : kUnlayered;
    };
    const BodySettings& sa = settings(a);
    const BodySettings& sb = settings(b);
    // It is enough that one side ignores the other. If a sits on bit 2 and ignores 4, and b sits
    // on bit 4 and ignores nothing, the first test gives 4 & 4 and the pair passes through.
    return !(sa.ignoreMask & sb.layerBit) && !(sb.ignoreMask & sa.layerBit);
}

// Triggers have no contact response, so they are turned away here and never push anything. The
// walk up the scene tree comes after Bullet's own test, so pairs rejected earlier do not pay for
// it.
bool NestingDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    return a->hasContactResponse() && b->hasContactResponse() && btCollisionDispatcher::needsCollision(a, b) &&
           !BodiesNested(a, b) && LayersMeet(a, b);
}

// --- the system ---

PhysicsWorld::PhysicsWorld(Runtime& runtime) : System(runtime), impl_(std::make_unique<Impl>(runtime)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    // A single NaN or infinite component would spread into every body's velocity, so such a value
    // is dropped and the old gravity stays.
    if (!Finite(gravity)) return;
    impl_->gravity = gravity;
    impl_->world->setGravity(ToBt(gravity));
    // Bullet's setGravity passes the new value only to bodies that are awake. This loop reaches
    // the sleeping ones as well and wakes them, or a body at rest would not react until something
    // touched it. Kinematic bodies and those with gravity switched off are left alone.
    for (auto& b : impl_->bodies) {
        if (b->kinematic() || !b->applied.gravity) continue;
        b->body->setGravity(ToBt(gravity));
        b->body->activate(true);
    }
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
std::size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
std::size_t PhysicsWorld::simulatedObjectCount() const {
    // Counts Bullet objects, not components: a body with three solid colliders is one object here,
    // while each trigger and each static solid with a shape adds one.
    return static_cast<std::size_t>(impl_->world->getNumCollisionObjects());
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) {
    return impl_->Raycast(origin, direction, maxDistance);
}

void PhysicsWorld::OnFixedStep() { impl_->Step(); }

void PhysicsWorld::OnLateFrame() {
    // Leaves owed for colliders that went away since the last step's notifications; sent
    // before step 9 reclaims the memory their `other` argument points into.
    if (!impl_->queue.empty()) impl_->Dispatch();
}

void PhysicsWorld::OnSceneUnloading() {
    // Stays set until OnSceneLoaded clears it, so it covers the whole unload and not just the call
    // below.
    impl_->unloading = true;
    impl_->ClearContacts();
}

void PhysicsWorld::OnSceneLoaded() { impl_->unloading = false; }

// A known collider stays in the set after Remove, because it still points at this world and may be
// added again. Only Forget takes it out; the destructor clears the world pointer of all those
// left.
void PhysicsWorld::Add(Collider& c) { impl_->knownColliders.insert(&c); impl_->Add(c); }
void PhysicsWorld::Remove(Collider& c) { impl_->Remove(c); }
// Goes through Remove first, which does nothing when the collider has no entry, so this works for
// enabled and disabled colliders alike.
void PhysicsWorld::Forget(Collider& c) {
    impl_->Remove(c);
    impl_->ForgetMemory(c);
    impl_->knownColliders.erase(&c);
}
void PhysicsWorld::Add(RigidBody& rb) { impl_->knownBodies.insert(&rb); impl_->Add(rb); }
void PhysicsWorld::Remove(RigidBody& rb) { impl_->Remove(rb); }
void PhysicsWorld::Forget(RigidBody& rb) {
    impl_->Remove(rb);
    impl_->knownBodies.erase(&rb);
}

void SteppedWorld::saveKinematicState(btScalar timeStep) {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
        auto& b = *static_cast<BodyEntry*>(body->getUserPointer());
        // Has to be read before the save below, which makes the two transforms equal and would
        // make any body look still.
        const bool still = body->getWorldTransform() == body->getInterpolationWorldTransform();
        // Skips a body whose save would change nothing. A platform that moves in step 1 and then
        // stops is still in step 2, but restSaved is false, so the save runs once more and brings
        // its velocity to zero; from step 3 on it is skipped. A different time step, or a velocity
        // changed from outside, makes the save run again.
        if (still && b.restSaved && b.restStep == timeStep && body->getLinearVelocity() == b.restLinear &&
            body->getAngularVelocity() == b.restAngular && body->getInterpolationLinearVelocity() == b.restLinear &&
            body->getInterpolationAngularVelocity() == b.restAngular)
            continue;
        body->saveKinematicState(timeStep);
        b.restSaved = still;
        b.restStep = timeStep;
        b.restLinear = body->getLinearVelocity();
        b.restAngular = body->getAngularVelocity();
    }
}

// --- Impl: set-up ---

PhysicsWorld::Impl::Impl(Runtime& rt) : runtime(rt) {
    // The world comes last because it is built on the other four parts and keeps raw pointers to
    // them, so they must outlive it.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<NestingDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<SteppedWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    world->setGravity(ToBt(gravity));
    // DetectOverlaps relies on the broadphase finding new pairs the moment bounds change, not
    // only at the next step (Bullet's default, spelled out).
    broadphase->m_deferedcollide = false;
    broadphase->m_prediction = kBroadphasePrediction;
}

PhysicsWorld::Impl::~Impl() {
    // Runs first, while the entries still exist. After that each object leaves the Bullet world
    // before its entry is freed, and the components lose their pointers to the entry and the
    // world, since they may live on longer than this system.
    ClearContacts();
    for (auto& e : colliders) {
        if (e->object) world->removeCollisionObject(e->object.get());
        e->collider->entry_ = nullptr;
    }
    for (auto& b : bodies) {
        world->removeRigidBody(b->body.get());
        b->rb->entry_ = nullptr;
    }
    for (Collider* c : knownColliders) c->world_ = nullptr;
    for (RigidBody* rb : knownBodies) rb->world_ = nullptr;
}

// --- Impl: registration ---

BodyEntry* PhysicsWorld::Impl::Resolve(const Collider& c) const {
    // Finds the nearest registered body, starting at the collider's own object. A body without an
    // entry is passed over, so the search goes on to one further up; null means the collider is
    // static.
    for (const SceneObject* o = &c.object(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->entry_) return rb->entry_;
    return nullptr;
}

void PhysicsWorld::Impl::Add(Collider& c) {
    if (c.entry_) return;
    auto owned = std::make_unique<ColliderEntry>();
    ColliderEntry& e = *owned;
    e.collider = &c;
    c.entry_ = &e;
    ++c.generation_;
    // The body has to be known before Place, which decides from it between a child of the compound
    // and an object of its own.
    e.body = Resolve(c);
    if (e.body) e.body->members.push_back(&e);
    Build(e);
    Place(e);
    e.stamp = StampOf(c.object(), e.body ? &e.body->rb->object() : nullptr).hash;
    InsertByOrder(colliders, std::move(owned), c.creationOrder(), &OrderOfCollider);
}

void PhysicsWorld::Impl::Remove(Collider& c) {
    if (!c.entry_) return;
    ColliderEntry& e = *c.entry_;
    // Unplace needs e.body to reach the compound, so it runs before any link is cut. The entry
    // itself is freed last, because `e` refers to it.
    Unplace(e);
    if (e.body) std::erase(e.body->members, &e);
    c.entry_ = nullptr;
    Depart(c);
    std::erase_if(colliders, [&](const std::unique_ptr<ColliderEntry>& x) { return x.get() == &e; });
}

void PhysicsWorld::Impl::Add(RigidBody& rb) {
    if (rb.entry_) return;
    auto owned = std::make_unique<BodyEntry>();
    BodyEntry& b = *owned;
    b.rb = &rb;
    b.compound = std::make_unique<btCompoundShape>();
    b.compound->setUserPointer(nullptr);
    const Transform& t = rb.transform();
    b.syncedPosition = t.position();
    b.syncedRotation = t.rotation();
    b.syncedPose = ToBt(b.syncedPosition, b.syncedRotation);
    b.stamp = StampOf(rb.object(), nullptr).hash;

    // The mass of 1 is only there to construct the body; ApplySettings sets the real one. The
    // compound is still empty and is filled by the Rebind calls at the end.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get());
    info.m_startWorldTransform = b.syncedPose;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kTagBody);
    // Set before the colliders are looked up below: Resolve only accepts bodies that have an
    // entry.
    rb.entry_ = &b;
    ApplySettings(b, false);
    // Restores the velocity that Remove stored, so switching a body off and on again does not stop
    // it. It follows ApplySettings, which sets whether the body is kinematic.
    if (!b.kinematic()) {
        b.body->setLinearVelocity(ToBt(rb.velocity_));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    world->addRigidBody(b.body.get(), b.kinematic() ? kGroupKinematic : kGroupDynamic,
                        b.kinematic() ? kMaskKinematic : kMaskDynamic);
    // A kinematic body that fell asleep would be skipped by saveKinematicState, and its velocity
    // would no longer follow its motion.
    if (b.kinematic()) b.body->forceActivationState(DISABLE_DEACTIVATION);
    BodyEntry* added = &b;
    InsertByOrder(bodies, std::move(owned), rb.creationOrder(), &OrderOfBody);

    // Colliders at or below this object that were static or moved with a body further up now
    // move with this one.
    std::vector<Collider*> below;
    // The search also returns colliders that belong to a body further down. Resolve gives that
    // nearer body for them, so they stay where they are.
    rb.object().GetComponentsInChildren<Collider>(below);
    for (Collider* c : below)
        if (c->entry_ && c->entry_->body != added && Resolve(*c) == added) Rebind(*c->entry_, added);
    RefreshBody(*added);
}

void PhysicsWorld::Impl::Remove(RigidBody& rb) {
    if (!rb.entry_) return;
    BodyEntry& b = *rb.entry_;
    // Read before the Bullet body is destroyed, so that a later Add can carry on with them.
    rb.velocity_ = ToVec3(b.body->getLinearVelocity());
    rb.angularVelocity_ = ToVec3(b.body->getAngularVelocity());
    // A copy, because b.members is emptied before the colliders are placed again. While Unplace
    // runs, e->body must still point here, since the child is taken out of this body's compound.
    const std::vector<ColliderEntry*> members = b.members;
    for (ColliderEntry* e : members) {
        Unplace(*e);
        e->body = nullptr;
    }
    b.members.clear();
    world->removeRigidBody(b.body.get());
    // Cleared before the loop below, so that Resolve no longer finds this body and goes on to one
    // above it or to none.
    rb.entry_ = nullptr;
    // Its colliders carry on as static ones, or with a body further up.
    for (ColliderEntry* e : members) {
        e->body = Resolve(*e->collider);
        if (e->body) e->body->members.push_back(e);
        Place(*e);
        // Drops the stamp of the old chain, so the next SyncColliders treats the collider as moved
        // and checks its scale and pose against the new one.
        e->stamp = 0;
        if (e->body) RefreshBody(*e->body);
    }
    std::erase_if(bodies, [&](const std::unique_ptr<BodyEntry>& x) { return x.get() == &b; });
}

void PhysicsWorld::Impl::Rebind(ColliderEntry& e, BodyEntry* body) {
    BodyEntry* old = e.body;
    // Must run while e.body is still the old body. The shape is built anew afterwards, as a new
    // parent may have changed the world scale.
    Unplace(e);
    if (old) std::erase(old->members, &e);
    e.body = body;
    if (body) body->members.push_back(&e);
    Build(e);
    Place(e);
    e.stamp = StampOf(e.collider->object(), body ? &body->rb->object() : nullptr).hash;
    if (old) RefreshBody(*old);
}

void PhysicsWorld::Impl::Build(ColliderEntry& e) {
    const Collider& c = *e.collider;
    // Geometry, trigger flag and scale are kept as the values the shape was made from;
    // SyncColliders compares against them. Assigning e.shape frees the old shape, so the collider
    // must be out of the Bullet world before a rebuild.
    e.geometry = c.Geometry();
    e.trigger = c.isTrigger;
    e.scale = c.transform().lossyScale();
    e.shape = MakeShape(e.geometry, e.scale);
    if (e.shape) e.shape->setUserPointer(&e);
}

btTransform PhysicsWorld::Impl::LocalPose(const ColliderEntry& e) const {
    const Transform& bt = e.body->rb->transform();
    const Transform& ct = e.collider->transform();
    // Expresses the collider in the body's frame without its scale, which the shape already holds.
    // With the body at (5, 0, 0), turned 90 degrees about z, and the centre at (5, 1, 0), the
    // offset (0, 1, 0) turns into (1, 0, 0).
    const Quat inverse = glm::inverse(bt.rotation());
    const Vec3 origin = inverse * (ct.TransformPoint(e.collider->center) - bt.position());
    return ToBt(origin, inverse * ct.rotation());
}

void PhysicsWorld::Impl::Moved(ColliderEntry& e) {
    ++e.version;
    if (e.staticSolid()) ++staticEpoch;
}

void PhysicsWorld::Impl::Place(ColliderEntry& e) {
    Moved(e);
    // A collider without volume stays registered and counted but has neither a child nor an
    // object. A later change of size or scale brings it back through SyncColliders.
    if (!e.shape) return;
    if (e.solidOnBody()) {
        BodyEntry& b = *e.body;
        // The count before adding is the index the new child gets. It has to stay correct, as
        // Unplace and SyncColliders address the child by it.
        e.child = b.compound->getNumChildShapes();
        b.compound->addChildShape(LocalPose(e), e.shape.get());
        RefreshBody(b);
        return;
    }
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.shape.get());
    e.object->setWorldTransform(WorldPose(*e.collider));
    e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    e.object->setUserPointer(&e);
    e.object->setUserIndex(kTagCollider);
    e.object->setFriction(kStaticFriction);
    e.object->setRestitution(kStaticRestitution);
    // Asleep as far as Bullet knows: it then leaves their bounds alone, and its broadphase
    // keeps them in the tree of things that do not move.
    e.object->setActivationState(ISLAND_SLEEPING);
    // A trigger on a body is not part of the compound, where it would add to the solid shape, but
    // an object that PlaceBodyTriggers moves along each step.
    if (e.trigger) {
        if (e.body) world->addCollisionObject(e.object.get(), kGroupBodyTrigger, kMaskBodyTrigger);
        else world->addCollisionObject(e.object.get(), kGroupStaticTrigger, kMaskStaticTrigger);
    }
    else {
        world->addCollisionObject(e.object.get(), kGroupStatic, kMaskStatic);
        WakeAround(*e.object);
    }
}

void PhysicsWorld::Impl::Unplace(ColliderEntry& e) {
    Moved(e);
    if (e.object) {
        // Bodies resting on this solid must wake up, or they would stay asleep in mid-air. It
        // needs the object's shape and pose, so it comes before the removal.
        if (!e.trigger) WakeAround(*e.object);
        world->removeCollisionObject(e.object.get());
        e.object.reset();
    } else if (e.child >= 0) {
        BodyEntry& b = *e.body;
        const int last = b.compound->getNumChildShapes() - 1;
        // Bullet moves the last child into the freed slot.
        b.compound->removeChildShapeByIndex(e.child);
        // With children 0, 1 and 2, removing 0 moves child 2 to slot 0, so the entry behind it
        // must now say 0. If the last child was removed, nothing moved.
        if (e.child != last) static_cast<ColliderEntry*>(b.compound->getChildShape(e.child)->getUserPointer())->child = e.child;
        e.child = -1;
        RefreshBody(b);
    }
}

void PhysicsWorld::Impl::RefreshBody(BodyEntry& b) {
    btRigidBody& body = *b.body;
    // A changed set of shapes changes how the mass is spread, so the inertia is worked out again.
    // Kinematic bodies keep mass 0.
    if (!b.kinematic()) {
        btVector3 inertia(0, 0, 0);
        b.compound->calculateLocalInertia(b.applied.mass, inertia);
        body.setMassProps(b.applied.mass, inertia);
        body.updateInertiaTensor();
    }
    btScalar smallest = 0;
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
        const btScalar r = InnerRadius(*static_cast<const btConvexShape*>(b.compound->getChildShape(i)));
        smallest = i == 0 ? r : std::min(smallest, r);
    }
    // Children with inner radii 0.5 and 0.2 give 0.2 * 0.5 = 0.1 m. Without children it is 0,
    // which SweepFastBodies takes as nothing to sweep.
    b.sweepThreshold = smallest * kSweepShare;
    // A body has no broadphase entry until it is added to the world, so there are no bounds to
    // update before that.
    if (body.getBroadphaseHandle()) world->updateSingleAabb(&body);
    body.activate(true);
}

void PhysicsWorld::Impl::ApplySettings(BodyEntry& b, bool inWorld) {
    const double step = runtime.time().fixedDelta();
    // A layer name keeps its bit once met, so the same fields always give the same settings.
    if (inWorld && b.checkedValid && SameFields(b.checked, *b.rb, step)) return;
    Record(b.checked, *b.rb, step);
    b.checkedValid = true;
    const BodySettings want = WantedSettings(*b.rb, step);
    if (inWorld && want == b.applied) return;
    btRigidBody& body = *b.body;
    const bool regroup = inWorld && want.kinematic != b.applied.kinematic;
    if (regroup) world->removeRigidBody(&body);
    b.applied = want;

    const int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (want.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Mass 0 marks a Bullet body static; kinematic bodies must not be, or Bullet would
        // never work out their velocity from their motion.
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        b.compound->calculateLocalInertia(want.mass, inertia);
        body.setMassProps(want.mass, inertia);
        body.setCollisionFlags(flags);
    }
    body.setFlags(want.gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(want.gravity && !want.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    body.setDamping(BulletDamping(want.linearDamping, want.step), BulletDamping(want.angularDamping, want.step));
    body.setAngularFactor(btVector3(want.freezeX ? 0 : 1, want.freezeY ? 0 : 1, want.freezeZ ? 0 : 1));
    // Bullet scales forces and solver impulses by the linear factor but moves a body by its
    // velocity as it stands, so the velocity along a locked axis goes too.
    const btVector3 linearFactor(want.lockX ? 0 : 1, want.lockY ? 0 : 1, want.lockZ ? 0 : 1);
    body.setLinearFactor(linearFactor);
    if (!want.kinematic) body.setLinearVelocity(body.getLinearVelocity() * linearFactor);
    body.setFriction(want.friction);
    body.setRestitution(want.bounciness);
    body.updateInertiaTensor();

    if (regroup) {
        // Bullet keeps a body's kind in its broadphase entry, so switching kinds means a new
        // entry; contacts of the old one start over.
        world->addRigidBody(&body, want.kinematic ? kGroupKinematic : kGroupDynamic,
                            want.kinematic ? kMaskKinematic : kMaskDynamic);
        body.forceActivationState(want.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
    if (inWorld) body.activate(true);
}

// Wakes the dynamic bodies whose broadphase bounds overlap the object's. This goes by bounds and
// not by contact, so a body merely close by may wake as well, which costs a little time but
// changes no result.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kTagBody && !o->isStaticOrKinematicObject()) o->activate(true);
            return true;
        }
    } waker;
    btVector3 mn, mx;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), mn, mx);
    broadphase->aabbTest(mn, mx, waker);
}

// --- Impl: the step ---

void PhysicsWorld::Impl::Step() {
    const btScalar dt = static_cast<btScalar>(runtime.time().fixedDelta());
    // Bodies come first because they set layoutChanged, which SyncColliders reads and then clears.
    // Requested moves follow once the colliders are in place, so their sweeps meet the scene as it
    // is now.
    SyncBodies();
    SyncColliders(false);
    ApplyMoves();
    for (auto& b : bodies) {
        // Taken after ApplyMoves, so a requested move does not count as motion of this step and is
        // not swept again. The velocity is the one before the solver changes it; for kinematic
        // bodies Bullet works it out during the step, so it is filled in afterwards.
        b->stepStart = b->body->getWorldTransform();
        b->stepVelocity = b->kinematic() ? btVector3(0, 0, 0) : b->body->getLinearVelocity();
    }
    // One world step of exactly the fixed step: no sub-steps, no interpolation.
    world->stepSimulation(dt, 0, dt);
    for (auto& b : bodies)
        if (b->kinematic()) b->stepVelocity = b->body->getLinearVelocity();
    // Corrects the poses before WriteBack shows them to the scene. Triggers on bodies follow after
    // that, because their pose is read from the transforms just written, and detection comes last,
    // when all bounds are up to date.
    SweepFastBodies();
    WriteBack();
    RefreshDynamicBounds();
    PlaceBodyTriggers();
    DetectCollisions();
    DetectOverlaps();
    Dispatch();
}

void PhysicsWorld::Impl::SyncBodies() {
    for (auto& owned : bodies) {
        BodyEntry& b = *owned;
        RigidBody& rb = *b.rb;
        ApplySettings(b, true);
        btRigidBody& body = *b.body;

        const ChainStamp stamp = StampOf(rb.object(), nullptr);
        bool teleported = false;
        if (stamp.hash != b.stamp) {
            const Transform& t = rb.transform();
            const Vec3 p = t.position();
            const Quat q = t.rotation();
            // A new stamp only says that something in the chain was written. If the pose came out
            // the same, as after a pure change of scale, the body is not moved, but layoutChanged
            // still makes its colliders check their scale.
            teleported = p != b.syncedPosition || q != b.syncedRotation;
            b.stamp = stamp.hash;
            b.syncedPosition = p;
            b.syncedRotation = q;
            b.layoutChanged = true;
        }

        if (b.kinematic()) {
            // Starts from the pose the game wrote, if any, and lets a requested position or
            // rotation replace just its own part.
            btTransform target = teleported ? ToBt(b.syncedPosition, b.syncedRotation) : body.getWorldTransform();
            if (rb.movePosition_) target.setOrigin(ToBt(*rb.movePosition_));
            if (rb.moveRotation_) target.setRotation(ToBt(*rb.moveRotation_));
            // Only a requested move has to be written to the transform; after a plain teleport it
            // already holds the pose.
            b.writePending = rb.movePosition_ || rb.moveRotation_;
            rb.movePosition_.reset();
            rb.moveRotation_.reset();
            // Setting the pose once per step lets Bullet read the kinematic velocity off the
            // motion, which is what pushes dynamic bodies aside.
            if (!(target == body.getWorldTransform())) {
                // Bullet keeps the previous pose as the start of the motion: 0.1 m in a step of
                // 0.02 s gives 5 m/s. A second call in the same step would make the first target
                // the start and lose part of that.
                body.setCenterOfMassTransform(target);
                world->updateSingleAabb(&body);
            }
            if (teleported) b.syncedPose = ToBt(b.syncedPosition, b.syncedRotation);
            continue;
        }

        if (teleported) {
            b.syncedPose = ToBt(b.syncedPosition, b.syncedRotation);
            body.setCenterOfMassTransform(b.syncedPose);  // keeps the velocity
            body.activate(true);
        }
        // Turns a dynamic body in place without a sweep. syncedPose is left as it was, so
        // WriteBack sees the difference and passes the rotation on to the transform. A requested
        // position waits for ApplyMoves.
        if (rb.moveRotation_) {
            btTransform turned = body.getWorldTransform();
            turned.setRotation(ToBt(*rb.moveRotation_));
            body.setCenterOfMassTransform(turned);
            body.activate(true);
            rb.moveRotation_.reset();
            // Only reused here to have the bounds updated below.
            teleported = true;
        }
        if (teleported) world->updateSingleAabb(&body);
    }
}

void PhysicsWorld::Impl::SyncColliders(bool staticsOnly) {
    // Entries may be rebuilt or re-bound below but never added or removed: no user code runs.
    for (auto& owned : colliders) {
        ColliderEntry& e = *owned;
        const Collider& c = *e.collider;
        // For a ray cast between steps: colliders on bodies keep the pose of the last step, while
        // static ones follow the game at once.
        if (staticsOnly && e.body) continue;
        const ChainStamp stamp = StampOf(c.object(), e.body ? &e.body->rb->object() : nullptr);
        if (e.body && !stamp.reached) {
            // Re-parented away from its body.
            Rebind(e, Resolve(c));
            continue;
        }
        const bool moved = stamp.hash != e.stamp || (e.body && e.body->layoutChanged);
        if (!e.body && stamp.hash != e.stamp) {
            // Re-parented under a body?
            if (BodyEntry* found = Resolve(c)) {
                Rebind(e, found);
                continue;
            }
        }
        // A body that only moved carries its colliders along unchanged; its scale, though,
        // may have changed with it.
        const bool chainMoved = stamp.hash != e.stamp;
        e.stamp = stamp.hash;
        // Reading the world scale means walking up the chain, so it is compared only when the
        // collider or its body has changed.
        const bool reshaped = c.Geometry() != e.geometry || c.isTrigger != e.trigger ||
                              (moved && c.transform().lossyScale() != e.scale);
        if (reshaped) {
            // This order is required: Bullet holds a raw pointer to the old shape, which Build
            // frees.
            Unplace(e);
            Build(e);
            Place(e);
        } else if (chainMoved) {
            if (e.child >= 0) {
                e.body->compound->updateChildTransform(e.child, LocalPose(e), true);
                RefreshBody(*e.body);
            } else if (e.object && !e.body) {
                // Called for the old place and again for the new one, so that bodies which lose
                // their support wake as well as those the collider has moved into.
                WakeAround(*e.object);
                e.object->setWorldTransform(WorldPose(c));
                world->updateSingleAabb(e.object.get());
                Moved(e);
                WakeAround(*e.object);
            }
        }
    }
    // A pass over the static colliders alone skips those on bodies, so it must leave the flags for
    // the next full pass.
    if (!staticsOnly)
        for (auto& b : bodies) b->layoutChanged = false;
}

void PhysicsWorld::Impl::ApplyMoves() {
    for (auto& owned : bodies) {
        BodyEntry& b = *owned;
        RigidBody& rb = *b.rb;
        // Kinematic bodies had their request used up in SyncBodies.
        if (b.kinematic() || !rb.movePosition_) continue;
        const btTransform from = b.body->getWorldTransform();
        btTransform to = from;
        // The move stops or slides at solids: 1 m towards a wall 0.4 m away ends after 0.399 m,
        // keeping the skin of 0.001.
        to.setOrigin(Slide(b, from, ToBt(*rb.movePosition_) - from.getOrigin()));
        rb.movePosition_.reset();
        b.body->setCenterOfMassTransform(to);  // the velocity stays what it was
        b.body->activate(true);
        world->updateSingleAabb(b.body.get());
    }
}

void PhysicsWorld::Impl::SweepFastBodies() {
    for (auto& owned : bodies) {
        BodyEntry& b = *owned;
        if (b.kinematic() || b.sweepThreshold <= 0 || !b.body->isActive()) continue;
        const btTransform& now = b.body->getWorldTransform();
        const btVector3 motion = now.getOrigin() - b.stepStart.getOrigin();
        const btScalar threshold = b.applied.continuous ? std::min(kContinuousSweep, b.sweepThreshold) : b.sweepThreshold;
        if (motion.length2() <= threshold * threshold) continue;
        btTransform from = now;
        from.setOrigin(b.stepStart.getOrigin());
        btTransform to = now;
        to.setOrigin(Slide(b, from, motion, SlideEnd::Touching));
        if (!(to == now)) b.body->setCenterOfMassTransform(to);
    }
}

void PhysicsWorld::Impl::WriteBack() {
    std::vector<std::pair<int, BodyEntry*>> moved;
    for (auto& owned : bodies) {
        BodyEntry& b = *owned;
        // Bodies that did not move are not written, which keeps their write counts, and with them
        // the stamps below, unchanged.
        if (b.kinematic() ? b.writePending : !(b.body->getWorldTransform() == b.syncedPose))
            moved.emplace_back(Depth(b.rb->object()), &b);
    }
    // Parents first, so a child body's write is not undone by its parent's.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, bp] : moved) {
        BodyEntry& b = *bp;
        const btTransform& pose = b.body->getWorldTransform();
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(ToVec3(pose.getOrigin()), ToQuat(pose.getRotation()));
        b.writePending = false;
        // Taken after the write, so the next SyncBodies does not mistake it for a change by the
        // game. A child body that was not written itself keeps its old stamp and so notices that
        // its parent carried it along.
        b.stamp = StampOf(b.rb->object(), nullptr).hash;
        // Read back from the transform and not copied from the pose: going through the parents may
        // round the values, and the difference would look like a teleport in the next step.
        b.syncedPosition = t.position();
        b.syncedRotation = t.rotation();
        b.syncedPose = pose;
    }
}

void PhysicsWorld::Impl::RefreshDynamicBounds() {
    // Bullet works out bounds before it moves the bodies, so after the step they belong to the old
    // poses, and the sweeps may have changed the poses again. Sleeping bodies have not moved.
    for (auto& b : bodies)
        if (!b->kinematic() && b->body->isActive()) world->updateSingleAabb(b->body.get());
}

void PhysicsWorld::Impl::PlaceBodyTriggers() {
    for (auto& owned : colliders) {
        ColliderEntry& e = *owned;
        // A collider with both a body and an object of its own is a trigger on a body; solids on a
        // body are children of its compound and move with it.
        if (!e.body || !e.object) continue;
        e.object->setWorldTransform(WorldPose(*e.collider));
        world->updateSingleAabb(e.object.get());
    }
}

}  // namespace eng

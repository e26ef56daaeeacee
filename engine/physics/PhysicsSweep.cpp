// Shape sweeps (MovePosition, fast bodies) and ray casts.

#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// [Units: m] Gap a swept body keeps to what stopped it, so the next sweep starts outside it.
constexpr btScalar kSkin = 0.001f;
// [Units: m] Moves shorter than this are done.
constexpr btScalar kMinMove = 1e-5f;
// A blocker is only one the motion runs into: its normal must oppose the motion by at least
// this cosine. Resting on a floor while walking across it, or sliding along a wall just
// touched, gives a normal square to the motion, which must not stop the body.
constexpr btScalar kMinApproach = 1e-3f;
// Wall, floor and a corner between them: three planes are enough to settle any slide.
constexpr int kMaxSlides = 4;
// [Units: m] A ray with no end still needs a finite one for Bullet; past the world's bounds
// by this much is as far as anything can be hit.
constexpr btScalar kRayBeyondWorld = 1.0f;
// Share of a ray's length by which an object's bounds may lie beyond the nearest hit so far
// and still have their shape tested: room for rounding in the bounds test, far below any gap
// between two things in the world.
constexpr btScalar kRayBoundsSlack = 1e-4f;

// The nearest solid one body's shapes run into, ignoring itself, triggers, bodies nested with
// it or on layers it passes through, and contacts the motion does not run into.
struct BlockerSweep : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    btVector3 direction;
    btVector3 normal{0, 0, 0};

    BlockerSweep(const btCollisionObject* me, const btVector3& dir) : self(me), direction(dir) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != self && o->hasContactResponse() && (o->getBroadphaseHandle()->m_collisionFilterMask & kGroupDynamic) &&
               !BodiesNested(o, self) && LayersMeet(o, self);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(direction) > -kMinApproach) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
        }
        return m_closestHitFraction;
    }
};

struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
    ColliderEntry* entry = nullptr;

    SolidRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse()) return false;
        // Bullet visits every object whose bounds the whole ray crosses, in tree order; one
        // whose bounds the ray only enters beyond the nearest hit so far cannot be nearer, so
        // its shape is not tested. The bounds hold the shape, so nothing nearer is skipped.
        btScalar enter = m_closestHitFraction + kRayBoundsSlack;
        btVector3 normal;
        return btRayAabb(m_rayFromWorld, m_rayToWorld, proxy->m_aabbMin, proxy->m_aabbMax, enter, normal);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // A compound reports which child was hit in the triangle index.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* hit = EntryOf(r.m_collisionObject, child);
        if (!hit || hit->trigger || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        entry = hit;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool PhysicsWorld::Impl::SweepBody(const BodyEntry& b, const btTransform& from, const btVector3& motion,
                                   SweepHit& hit) const {
    const btScalar length = motion.length();
    if (length < kMinMove) return false;
    const btVector3 direction = motion / length;
    bool found = false;
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
        const auto* shape = static_cast<const btConvexShape*>(b.compound->getChildShape(i));
        const btTransform start = from * b.compound->getChildTransform(i);
        btTransform end = start;
        end.setOrigin(start.getOrigin() + motion);
        BlockerSweep sweep(b.body.get(), direction);
        world->convexSweepTest(shape, start, end, sweep);
        if (sweep.m_closestHitFraction < 1 && (!found || sweep.m_closestHitFraction < hit.fraction)) {
            found = true;
            hit.fraction = sweep.m_closestHitFraction;
            hit.normal = sweep.normal;
        }
    }
    return found;
}

btVector3 PhysicsWorld::Impl::Slide(const BodyEntry& b, const btTransform& from, btVector3 motion, SlideEnd end) const {
    // A body moved by the game stops a skin short, so the next sweep starts outside; one the
    // world moved ends a skin into the blocker, so the solver meets the contact next step
    // and answers it (a bounce, OnCollide) instead of the body resting against it unseen.
    const btScalar stop = end == SlideEnd::Short ? kSkin : -kSkin;
    btVector3 position = from.getOrigin();
    btVector3 planes[kMaxSlides];
    int planeCount = 0;
    for (int i = 0; i < kMaxSlides; ++i) {
        const btScalar length = motion.length();
        if (length < kMinMove) break;
        btTransform at = from;
        at.setOrigin(position);
        SweepHit hit;
        if (!SweepBody(b, at, motion, hit)) {
            position += motion;
            break;
        }
        const btVector3 direction = motion / length;
        const btScalar travel = std::clamp(hit.fraction * length - stop, btScalar(0), length);
        position += direction * travel;
        btVector3 rest = motion - direction * travel;
        // Keep the part of the rest that runs along the blocker; in a crease between it and an
        // earlier one, only the part along the crease.
        rest -= hit.normal * rest.dot(hit.normal);
        for (int p = 0; p < planeCount; ++p) {
            if (rest.dot(planes[p]) >= 0) continue;
            btVector3 crease = hit.normal.cross(planes[p]);
            if (crease.length2() < SIMD_EPSILON) {
                rest.setZero();
                break;
            }
            crease.normalize();
            rest = crease * rest.dot(crease);
        }
        planes[planeCount++] = hit.normal;
        motion = rest;
    }
    return position;
}

std::optional<RaycastHit> PhysicsWorld::Impl::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance) {
    if (!Finite(origin) || !Finite(direction) || !(maxDistance > 0)) return std::nullopt;
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    const Vec3 dir = direction / length;

    // Static colliders moved since the last step are where the game last put them.
    SyncColliders(true);

    btVector3 mn, mx;
    broadphase->getBroadphaseAabb(mn, mx);
    btScalar reach = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const btVector3 p((corner & 1) ? mx.x() : mn.x(), (corner & 2) ? mx.y() : mn.y(), (corner & 4) ? mx.z() : mn.z());
        reach = std::max(reach, (p - ToBt(origin)).length());
    }
    const btScalar distance = std::min(btScalar(maxDistance), reach + kRayBeyondWorld);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * distance);
    SolidRay ray(from, to);
    world->rayTest(from, to, ray);
    if (!ray.hasHit() || !ray.entry) return std::nullopt;

    RaycastHit hit;
    hit.point = ToVec3(ray.m_hitPointWorld);
    hit.normal = ToVec3(ray.m_hitNormalWorld.length2() > 0 ? ray.m_hitNormalWorld.normalized() : ray.m_hitNormalWorld);
    hit.distance = ray.m_closestHitFraction * distance;
    hit.collider = ray.entry->collider;
    return hit;
}

}  // namespace eng

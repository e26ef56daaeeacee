// Trigger overlaps, touching solids, and the notifications they send.

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace eng {

namespace {

// [Units: m] Solids closer than this count as touching; Bullet keeps contact points a little
// apart too, and a body stopped by a sweep rests a skin's width away.
constexpr btScalar kTouchDistance = 0.005f;

// Two convex shapes overlap when their cores (the shapes less their margins) come closer
// than the two margins together. Plain GJK answers that; the penetration depth Bullet's
// contact tests work out on top is not needed to tell in from out, and was most of the cost.
bool ShapesOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = tb.getOrigin() - ta.getOrigin();
    // Distance measures between the cores, so the margins are added back here. With margins of
    // 0.04 on both shapes, cores 0.07 apart overlap and cores 0.09 apart do not.
    if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, r)) return r.distance < a.getMargin() + b.getMargin();
    // Here the cores themselves meet, so the shapes overlap whatever their margins are.
    if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    // GJK gave up (nearly touching, degenerate): let the full test decide.
    return btGjkEpaSolver2::Penetration(&a, ta, &b, tb, guess, r);
}

// Gathers the objects whose bounds meet a query box. The querying object lies in its own box, so
// it is left out by address.
struct CandidateCollector : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    std::vector<const btCollisionObject*> found;
    explicit CandidateCollector(const btCollisionObject* me) : self(me) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o != self) found.push_back(o);
        return true;
    }
};

// One contact point between two solids. The key is ordered by creation, but a and b keep the
// manifold's body order, so normalOnB must be read with a and b and not with the key.
struct Touch {
    std::pair<std::uint64_t, std::uint64_t> key;
    ColliderEntry* a;
    ColliderEntry* b;
    btVector3 point;
    btVector3 normalOnB;  // points from b toward a
};

using SortKey = std::array<std::uint64_t, 4>;

}  // namespace

// A side counts as alive only during the registration the pair was made in. If the pair recorded
// generation 3 and the collider was switched off and on again, its generation has moved on and old
// notices no longer reach it.
bool PhysicsWorld::Impl::Alive(const ContactPair& p, int s) {
    const Collider* c = p.side[s];
    return c && c->entry_ && c->generation_ == p.generation[s];
}

// Turns Bullet's contact points into one Collide notice per newly touching pair. The pairs found
// are compared with those of the previous call, kept in `touching`, so a lasting contact is
// announced once. The notices wait in collisionNotices until DetectOverlaps moves them to the
// queue, so this must run first.
void PhysicsWorld::Impl::DetectCollisions() {
    std::vector<Touch> now;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderEntry* a = EntryOf(m->getBody0(), pt.m_index0);
            ColliderEntry* b = EntryOf(m->getBody1(), pt.m_index1);
            if (!a || !b || a->trigger || b->trigger) continue;
            const std::uint64_t oa = a->collider->creationOrder(), ob = b->collider->creationOrder();
            // Ordering the two numbers gives a pair the same key whichever body the manifold lists
            // first: 7 against 3 and 3 against 7 both become (3, 7).
            now.push_back({{std::min(oa, ob), std::max(oa, ob)}, a, b,
                           (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f, pt.m_normalWorldOnB});
        }
    }
    // The first point of a pair in manifold order speaks for it.
    std::stable_sort(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
    now.erase(std::unique(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return x.key == y.key; }),
              now.end());

    std::vector<std::pair<SortKey, Notice>> started;
    std::vector<PairKey> keys;
    keys.reserve(now.size());
    for (const Touch& t : now) {
        // The key is recorded before the test for old contacts; otherwise a lasting contact would
        // drop out of `touching` and be announced again a step later.
        keys.push_back(t.key);
        // The search needs sorted keys. They were stored in the order of the sorted touches, and
        // Depart only erases from them, which keeps that order.
        if (std::binary_search(touching.begin(), touching.end(), t.key)) continue;
        // Side 0 is the one whose body came first.
        const bool aFirst = std::make_tuple(BodyOrder(*t.a), t.a->collider->creationOrder()) <
                            std::make_tuple(BodyOrder(*t.b), t.b->collider->creationOrder());
        ColliderEntry* s0 = aFirst ? t.a : t.b;
        ColliderEntry* s1 = aFirst ? t.b : t.a;
        auto pair = std::make_unique<ContactPair>();
        pair->side = {s0->collider, s1->collider};
        pair->generation = {s0->collider->generation_, s1->collider->generation_};
        Notice n;
        n.kind = Notice::Kind::Collide;
        n.pair = pair.get();
        n.point = t.point;
        // Stored as side 0 sees it, pointing from side 1 toward side 0. NotifySide flips it for
        // side 1.
        n.normal = aFirst ? t.normalOnB : -t.normalOnB;
        const btVector3 v0 = s0->body ? s0->body->stepVelocity : btVector3(0, 0, 0);
        const btVector3 v1 = s1->body ? s1->body->stepVelocity : btVector3(0, 0, 0);
        // Also from side 0's view: if side 0 moves at 3 along x into a static collider, this is 0
        // - 3 = -3 along x.
        n.relativeVelocity = v1 - v0;
        started.push_back({{BodyOrder(*s0), BodyOrder(*s1), s0->collider->creationOrder(), s1->collider->creationOrder()}, n});
        // The notice holds a bare pointer to the pair, and a collision has no later stay or leave
        // to keep the pair for. It therefore goes straight to `retired`, which owns it until the
        // notices have gone out.
        retired.push_back(std::move(pair));
    }
    // Pairs that came apart are missing from the new list, so touching again later counts as a new
    // collision.
    touching = std::move(keys);
    std::stable_sort(started.begin(), started.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // Collisions go after this step's trigger notifications, which DetectOverlaps queues next.
    collisionNotices.clear();
    for (auto& [key, n] : started) collisionNotices.push_back(n);
}

// Lists what a body touches now, with every close contact point and not one per pair as in
// DetectCollisions. The output is emptied first, so a kinematic body yields an empty list. Normals
// point toward the body asked about.
void PhysicsWorld::Impl::ContactsOf(const BodyEntry& b, std::vector<ContactPoint>& out) const {
    out.clear();
    if (b.kinematic()) return;
    const btCollisionObject* self = b.body.get();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const bool first = m->getBody0() == self;
        if (!first && m->getBody1() != self) continue;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            const ColliderEntry* other = first ? EntryOf(m->getBody1(), pt.m_index1) : EntryOf(m->getBody0(), pt.m_index0);
            if (!other || other->trigger) continue;
            ContactPoint c;
            c.other = other->collider;
            c.point = ToVec3((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 toward body 0.
            c.normal = ToVec3(first ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            // Negative when the shapes sink into each other, and at most kTouchDistance.
            c.separation = pt.getDistance();
            out.push_back(c);
        }
    }
}

// Finds this step's trigger overlaps and compares them with `overlaps`, the pairs known from
// before, to queue Enter, Stay and Leave. Moving candidates come from the broadphase pairs, static
// ones from each trigger's stored hits; both pass through the same pairing rules. The waiting
// collision notices are appended last.
void PhysicsWorld::Impl::DetectOverlaps() {
    struct Found {
        PairKey key;
        ColliderEntry* side0;
        ColliderEntry* side1;
    };
    std::vector<Found> found;
    ++overlapStep;
    // Applies the pairing rules; a pair of two triggers may come up from both sides.
    auto consider = [&](ColliderEntry& t, ColliderEntry& o) {
        // Colliders of one body, or of one object, never notify each other.
        if (&o == &t || &BodyObject(o) == &BodyObject(t)) return;
        ColliderEntry* first = &t;
        ColliderEntry* second = &o;
        if (o.trigger) {
            // Two triggers pair up only if at least one of them has a rigid body.
            if (!t.body && !o.body) return;
            // The earlier trigger of the two is side 0.
            if (o.collider->creationOrder() < t.collider->creationOrder()) std::swap(first, second);
        }
        // Against a solid the trigger is always side 0, so the key is (trigger, solid) even when
        // the solid was created first.
        found.push_back({{first->collider->creationOrder(), second->collider->creationOrder()}, first, second});
    };
    // Tests a trigger against every collider of a Bullet object its bounds meet.
    auto test = [&](ColliderEntry& t, const btCollisionObject& other) {
        const btTransform& pose = t.object->getWorldTransform();
        btVector3 mn, mx;
        t.shape->getAabb(pose, mn, mx);
        auto one = [&](ColliderEntry* o, const btTransform& otherPose) {
            if (!o) return;
            btVector3 omn, omx;
            o->shape->getAabb(otherPose, omn, omx);
            // The bounds of the single collider are compared first, because a body's overall
            // bounds can meet the trigger while most of its children are far away.
            if (TestAabbAgainstAabb2(mn, mx, omn, omx) && TriggerOverlaps(t, pose, *o, otherPose))
                consider(t, *o);
        };
        if (other.getUserIndex() == kTagCollider) {
            one(static_cast<ColliderEntry*>(other.getUserPointer()), other.getWorldTransform());
        } else if (other.getUserIndex() == kTagBody) {
            // A body is one Bullet object with its colliders as child shapes, so a child's world
            // pose is the body's pose times the child's own transform.
            const auto& compound = *static_cast<const btCompoundShape*>(other.getCollisionShape());
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                one(static_cast<ColliderEntry*>(compound.getChildShape(i)->getUserPointer()),
                    other.getWorldTransform() * compound.getChildTransform(i));
        }
    };
    auto triggerOf = [](const btBroadphaseProxy* proxy) -> ColliderEntry* {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The tag is checked before the cast, because a body's collider entries hang on its child
        // shapes and not on the object itself.
        if (o->getUserIndex() != kTagCollider) return nullptr;
        auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
        return e->trigger ? e : nullptr;
    };

    // Candidates the broadphase keeps as things move: triggers with bodies, and triggers on
    // bodies with anything.
    btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphasePair& pair = pairs[i];
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (ColliderEntry* ta = triggerOf(pair.m_pProxy0)) test(*ta, *b);
        if (ColliderEntry* tb = triggerOf(pair.m_pProxy1)) test(*tb, *a);
    }
    // Static triggers against static solids: laid out in the level, they rarely change.
    for (auto& owned : colliders) {
        ColliderEntry& t = *owned;
        if (!t.trigger || !t.object || t.body) continue;
        // The stored hits are searched anew when they were marked invalid, when the static set
        // moved to another epoch or when the trigger itself changed version.
        if (!t.staticHitsValid || t.staticHitsEpoch != staticEpoch || t.staticHitsVersion != t.version) StaticHitsOf(t);
        for (ColliderEntry* o : t.staticHits) consider(t, *o);
    }
    // Drops remembered tests that were not asked for in this step; without this the map would keep
    // an entry for every pair that ever came near.
    for (auto it = overlapTests.begin(); it != overlapTests.end();) {
        if (it->second.usedAt != overlapStep) it = overlapTests.erase(it);
        else ++it;
    }
    // The walk below needs ascending keys without repeats, or one overlap could give both an Enter
    // and a Stay.
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key < y.key; });
    found.erase(std::unique(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key == y.key; }),
                found.end());

    std::vector<std::pair<SortKey, Notice>> step;
    auto add = [&](Notice::Kind kind, ContactPair* pair, const ColliderEntry& side0, const ColliderEntry& side1) {
        Notice n;
        n.kind = kind;
        n.pair = pair;
        step.push_back({{side0.collider->creationOrder(), BodyOrder(side1), side1.collider->creationOrder(), 0}, n});
    };
    auto f = found.begin();
    auto it = overlaps.begin();
    // Walks both ordered lists in parallel. With (1,5) and (2,6) known and (2,6) and (3,4) found,
    // it yields Leave for (1,5), Stay for (2,6) and Enter for (3,4).
    while (f != found.end() || it != overlaps.end()) {
        if (it == overlaps.end() || (f != found.end() && f->key < it->first)) {
            auto pair = std::make_unique<ContactPair>();
            pair->side = {f->side0->collider, f->side1->collider};
            pair->generation = {f->side0->collider->generation_, f->side1->collider->generation_};
            add(Notice::Kind::Enter, pair.get(), *f->side0, *f->side1);
            // The new key sorts before the one `it` stands on, so the walk does not meet it again
            // as a Stay.
            overlaps.emplace(f->key, std::move(pair));
            ++f;
        } else if (f == found.end() || it->first < f->key) {
            ContactPair& pair = *it->second;
            // Reads the entries of both sides, so a pair must not remain in `overlaps` once one of
            // its colliders has left the world; Depart takes such pairs out.
            add(Notice::Kind::Leave, &pair, *pair.side[0]->entry_, *pair.side[1]->entry_);
            retired.push_back(std::move(it->second));
            it = overlaps.erase(it);
        } else {
            add(Notice::Kind::Stay, it->second.get(), *f->side0, *f->side1);
            ++f;
            ++it;
        }
    }
    std::stable_sort(step.begin(), step.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [key, n] : step) queue.push_back(n);
    for (const Notice& n : collisionNotices) queue.push_back(n);
    collisionNotices.clear();
}

// Answers from memory while both colliders have the same registration, version, shape and exact
// pose as at the last test, so resting things cost no GJK run. Any difference repeats the test and
// replaces the answer.
bool PhysicsWorld::Impl::TriggerOverlaps(const ColliderEntry& t, const btTransform& pose, const ColliderEntry& o,
                                         const btTransform& otherPose) {
    OverlapTest& last = overlapTests[{t.collider->creationOrder(), o.collider->creationOrder()}];
    // Marked even when the remembered answer is reused; otherwise the clean-up in DetectOverlaps
    // would drop it.
    last.usedAt = overlapStep;
    const std::array<std::uint64_t, 2> generation{t.collider->generation_, o.collider->generation_};
    const std::array<std::uint64_t, 2> version{t.version, o.version};
    const std::array<const btConvexShape*, 2> shape{t.shape.get(), o.shape.get()};
    if (last.generation == generation && last.version == version && last.shape == shape && last.pose[0] == pose &&
        last.pose[1] == otherPose)
        return last.overlap;
    last.generation = generation;
    last.version = version;
    last.shape = shape;
    last.pose = {pose, otherPose};
    last.overlap = ShapesOverlap(*t.shape, pose, *o.shape, otherPose);
    return last.overlap;
}

// Fills a trigger's list of overlapping static solids. The list holds bare entry pointers, so
// removing a static solid must change staticEpoch, or invalidate the list, before it is read
// again.
void PhysicsWorld::Impl::StaticHitsOf(ColliderEntry& t) {
    const btTransform& pose = t.object->getWorldTransform();
    btVector3 mn, mx;
    t.shape->getAabb(pose, mn, mx);
    CandidateCollector candidates(t.object.get());
    broadphase->aabbTest(mn, mx, candidates);
    t.staticHits.clear();
    for (const btCollisionObject* o : candidates.found) {
        // Bodies are passed over here, since the broadphase pairs already bring them to
        // DetectOverlaps.
        if (o->getUserIndex() != kTagCollider) continue;
        auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
        if (e->staticSolid() && ShapesOverlap(*t.shape, pose, *e->shape, o->getWorldTransform())) t.staticHits.push_back(e);
    }
    t.staticHitsValid = true;
    t.staticHitsEpoch = staticEpoch;
    t.staticHitsVersion = t.version;
}

// Takes a collider out of all contact records. Touching pairs vanish without a notice, so a return
// can raise OnCollide again; overlaps queue a Leave for the side that stays. Nothing is delivered
// here: Dispatch sends it, in the running pass if there is one.
void PhysicsWorld::Impl::Depart(Collider& c) {
    const std::uint64_t order = c.creationOrder();
    std::erase_if(touching, [&](const PairKey& k) { return k.first == order || k.second == order; });
    for (auto it = overlaps.begin(); it != overlaps.end();) {
        ContactPair& p = *it->second;
        const int gone = p.side[0] == &c ? 0 : p.side[1] == &c ? 1 : -1;
        if (gone < 0) {
            ++it;
            continue;
        }
        // Only a side that heard the enter hears the leave; during a scene load nobody does.
        if (!unloading && p.entered[1 - gone]) {
            Notice n;
            n.kind = Notice::Kind::Leave;
            n.pair = &p;
            queue.push_back(n);
        }
        // Moving the owner leaves the pair at the same address, so notices already queued for it
        // still point to it.
        retired.push_back(std::move(it->second));
        it = overlaps.erase(it);
    }
}

void PhysicsWorld::Impl::ForgetMemory(const Collider& c) {
    // Its memory is about to go: queued notices may no longer hand it out as `other`.
    for (auto& p : retired)
        for (Collider*& side : p->side)
            if (side == &c) side = nullptr;
    for (auto& [key, p] : overlaps)
        for (Collider*& side : p->side)
            if (side == &c) side = nullptr;
}

// Forgets all contacts and pending notices without sending any Leave.
void PhysicsWorld::Impl::ClearContacts() {
    overlaps.clear();
    touching.clear();
    queue.clear();
    collisionNotices.clear();
    overlapTests.clear();
    // During a dispatch, the notice being delivered may still refer to a pair held here; the guard
    // in Dispatch empties the list at the end.
    if (!dispatching) retired.clear();
}

// Sends out the queued notices in order. A call from inside a handler returns at once, since the
// outer loop reaches whatever was added. The guard resets the state even if a handler throws.
void PhysicsWorld::Impl::Dispatch() {
    if (dispatching) return;
    struct Guard {
        Impl& impl;
        explicit Guard(Impl& i) : impl(i) { impl.dispatching = true; }
        ~Guard() {
            impl.dispatching = false;
            impl.queue.clear();
            impl.retired.clear();
        }
    } guard(*this);
    // Handlers may queue more (leaves for colliders they switch off); those go out in this
    // same pass.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // A copy, because a handler may grow the queue and move its storage. The loop goes by
        // index for the same reason.
        const Notice n = queue[i];
        Deliver(n);
    }
}

// Offers a notice to side 0, then side 1. Liveness is checked afresh for each, because side 0's
// handlers may have switched off either collider. A `continue` inside the switch skips just the
// current side.
void PhysicsWorld::Impl::Deliver(const Notice& n) {
    ContactPair& p = *n.pair;
    for (int s = 0; s < 2; ++s) {
        const int o = 1 - s;
        if (!Alive(p, s)) continue;
        switch (n.kind) {
            case Notice::Kind::Enter:
                if (!Alive(p, o)) continue;
                // Set before the handlers run: if one of them switches off the other collider,
                // Depart sees that this side heard the enter and queues its Leave.
                p.entered[s] = true;
                break;
            case Notice::Kind::Stay:
            case Notice::Kind::Collide:
                if (!Alive(p, o) || (n.kind == Notice::Kind::Stay && !p.entered[s])) continue;
                break;
            case Notice::Kind::Leave:
                // The other side need not be alive, as its departure is often the cause of the
                // Leave. It must still exist in memory, though; ForgetMemory sets it to null when
                // it does not.
                if (!p.entered[s] || !p.side[o]) continue;
                p.entered[s] = false;
                break;
        }
        NotifySide(n, s);
    }
}

// Calls the handlers on the collider's own object, then on its body's object, or just once when
// they are the same. Both sides must be non-null, which Deliver has checked.
void PhysicsWorld::Impl::NotifySide(const Notice& n, int s) {
    ContactPair& p = *n.pair;
    const int o = 1 - s;
    Collider& self = *p.side[s];
    Collider& other = *p.side[o];
    SceneObject* targets[2] = {&self.object(), &self.body()};
    const int targetCount = targets[1] == targets[0] ? 1 : 2;

    Collision collision;
    if (n.kind == Notice::Kind::Collide) {
        // Notices are stored from side 0's view. A stored relative velocity of -3 along x reaches
        // side 1 as +3, and the normal flips with it.
        const btScalar sign = s == 0 ? 1 : -1;
        collision.other = &other;
        collision.point = ToVec3(n.point);
        collision.normal = ToVec3(n.normal * sign);
        collision.relativeVelocity = ToVec3(n.relativeVelocity * sign);
    }
    const unsigned char wanted = n.kind == Notice::Kind::Stay ? Component::kStayHook : Component::kContactHook;
    for (int k = 0; k < targetCount; ++k) {
        SceneObject& target = *targets[k];
        // Components added by a handler join from the next step; none are removed before the
        // end of the frame, so indices stay valid.
        const std::size_t count = target.components().size();
        for (std::size_t i = 0; i < count; ++i) {
            // Non-listeners are passed over before the liveness checks: they hear nothing
            // either way, and a dead side still ends the walk at the next listener.
            Component* c = target.components()[i].get();
            if (!(c->phaseHooks() & wanted) || c->destroyed() || !c->isActiveAndEnabled()) continue;
            // An earlier handler in this walk may have switched a collider off, so the remaining
            // components then hear nothing. For a Leave, the other side's state does not matter.
            if (!Alive(p, s)) return;
            if (n.kind != Notice::Kind::Leave && !Alive(p, o)) return;
            switch (n.kind) {
                case Notice::Kind::Enter: c->OnBodyEnter(other); break;
                case Notice::Kind::Stay: c->OnBodyStay(other); break;
                case Notice::Kind::Leave: c->OnBodyLeave(other); break;
                case Notice::Kind::Collide: c->OnCollide(collision); break;
            }
        }
    }
}

}  // namespace eng

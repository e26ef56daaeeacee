/*
 * Keeps a body's velocities and pending moves on the component and passes velocities on to the
 * Bullet body while there is an entry for it. Setters drop input with a NaN or infinite part, so
 * the earlier value stands; getters prefer the live body over the stored copy. OnEnable finds the
 * world that the other hooks, GetContacts and the destructor rely on, and they do nothing before
 * it has run.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <cmath>

namespace eng {

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quat& q) { return std::isfinite(q.w) && Finite(Vec3(q.x, q.y, q.z)); }
}  // namespace

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    if (world_) world_->Forget(*this);
}

Vec3 RigidBody::velocity() const { return entry_ ? ToVec3(entry_->body->getLinearVelocity()) : velocity_; }

void RigidBody::SetVelocity(const Vec3& wanted) {
    if (!Finite(wanted)) return;
    // Zeroes the locked axes: with only freezePositionY set, (3, 5, 1) becomes (3, 0, 1).
    const Vec3 v = wanted * Vec3(freezePositionX ? 0 : 1, freezePositionY ? 0 : 1, freezePositionZ ? 0 : 1);
    velocity_ = v;
    if (entry_ && !entry_->kinematic()) {
        entry_->body->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, and setting its velocity does not wake it.
        entry_->body->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    return entry_ ? ToVec3(entry_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
    if (!Finite(w)) return;
    angularVelocity_ = w;
    if (entry_ && !entry_->kinematic()) {
        entry_->body->setAngularVelocity(ToBt(w));
        entry_->body->activate(true);
    }
}

void RigidBody::MovePosition(const Vec3& position) {
    if (Finite(position)) movePosition_ = position;
}

void RigidBody::MoveRotation(const Quat& rotation) {
    // A zero quaternion names no rotation, so it leaves an earlier request standing; others are
    // scaled to unit length, 2 + 0i + 0j + 0k becoming the identity.
    if (Finite(rotation) && glm::length(rotation) > 0) moveRotation_ = glm::normalize(rotation);
}

void RigidBody::GetContacts(std::vector<ContactPoint>& out) const {
    // Cleared before the test, so a reused vector keeps no old contacts.
    out.clear();
    if (world_ && entry_) world_->impl_->ContactsOf(*entry_, out);
}

void RigidBody::Fields(FieldBinder& b) {
    b.Field("mass", mass);
    b.Field("linearDamping", linearDamping);
    b.Field("angularDamping", angularDamping);
    b.Field("friction", friction);
    b.Field("bounciness", bounciness);
    b.Field("isKinematic", isKinematic);
    b.Field("useGravity", useGravity);
    b.Field("freezeRotationX", freezeRotationX);
    b.Field("freezeRotationY", freezeRotationY);
    b.Field("freezeRotationZ", freezeRotationZ);
    b.Field("freezePositionX", freezePositionX);
    b.Field("freezePositionY", freezePositionY);
    b.Field("freezePositionZ", freezePositionZ);
    b.Field("continuous", continuous);
    b.Field("layer", layer);
    b.Field("ignoreLayers", ignoreLayers);
}

void RigidBody::OnEnable() {
    if (!world_) world_ = &runtime().System<PhysicsWorld>();
    world_->Add(*this);
}

void RigidBody::OnDisable() {
    if (world_) world_->Remove(*this);
}

void RigidBody::OnDestroy() {
    if (world_) world_->Remove(*this);
}

}  // namespace eng

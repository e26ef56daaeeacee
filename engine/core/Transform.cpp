/*
 * Derives an object's world placement from its local position, rotation and scale, and converts
 * world values back. The parent comes from the owning scene object and nothing is cached, so each
 * world query recurses up to the root and costs more with depth. World setters convert into the
 * parent's space and end in the local setters, which bump the write count of this transform but
 * not of its children.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace eng {

Transform* Transform::parent() const {
    SceneObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::SetLocalPosition(const Vec3& p) { localPosition_ = p; Touched(); }
void Transform::SetLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); Touched(); }
void Transform::SetLocalScale(const Vec3& s) { localScale_ = s; Touched(); }

Mat4 Transform::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Mat4 Transform::localToWorld() const {
    const Transform* p = parent();
    return p ? p->localToWorld() * localMatrix() : localMatrix();
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    return Vec3(localToWorld() * Vec4(local, 1.0f));
}

// Undoes the outermost ancestor first, then each level down to this one: subtract position, undo
// rotation, divide by scale. With position x 1, scale 2 and no rotation, world x 5 gives (5 - 1) /
// 2 = 2. An axis scaled to 0 yields 0.
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    const Transform* p = parent();
    const Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
    Vec3 v = glm::inverse(localRotation_) * (inParent - localPosition_);
    for (int i = 0; i < 3; ++i) v[i] = localScale_[i] != 0 ? v[i] / localScale_[i] : 0.0f;
    return v;
}

void Transform::SetPosition(const Vec3& world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
    const Transform* p = parent();
    SetLocalRotation(p ? glm::inverse(p->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const Vec3& world, const Quat& rot) {
    SetPosition(world);
    SetRotation(rot);
}

void Transform::LookAt(const Vec3& worldTarget, const Vec3& up) {
    const Vec3 dir = worldTarget - position();
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, up));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    // Read before AttachTo, because afterwards these getters would go through the new parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    owner_.AttachTo(newParent ? &newParent->object() : nullptr);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3(1);
        Vec3 s;
        // World scale 6 under a parent scaled 2 becomes local 3; a parent axis of 0 keeps the
        // world value instead of dividing by zero.
        for (int i = 0; i < 3; ++i) s[i] = parentScale[i] != 0 ? worldScale[i] / parentScale[i] : worldScale[i];
        SetLocalScale(s);
    } else {
        // The local values stay, but the world placement can change, so the count still moves.
        Touched();
    }
}

}  // namespace eng

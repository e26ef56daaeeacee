#pragma once

#include "engine/core/Math.h"

namespace eng {

class SceneObject;

// Placement of a scene object relative to its parent. World queries walk the parent chain,
// so they always agree with the latest write anywhere above.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return owner_; }
    Transform* parent() const;

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    void SetPosition(const Vec3& world);
    void SetRotation(const Quat& world);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
    void SetPositionAndRotation(const Vec3& world, const Quat& rot);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    Mat4 localMatrix() const;
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

    // Turns the forward axis toward a world point; does nothing when the point is here.
    void LookAt(const Vec3& worldTarget, const Vec3& up = kUp);

    // Re-parents the object (nullptr: the scene root). With keepWorld the object stays where
    // it is in the world; otherwise its local values are kept and it moves with the parent.
    void SetParent(Transform* newParent, bool keepWorld = true);

    // Bumped on every write to this transform; systems that mirror transforms (physics,
    // navigation) compare it to tell a teleport from their own motion.
    unsigned long long writeCount() const { return writeCount_; }

private:
    void Touched() { ++writeCount_; }

    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    unsigned long long writeCount_ = 0;
};

}  // namespace eng

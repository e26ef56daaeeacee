#include "game/rides/BumperCar.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/rides/BumperCarBorder.h"

#include <algorithm>

namespace game {

namespace {

// [Units: degrees] A new heading is any direction about the vertical.
constexpr float kFullTurn = 360.0f;

bool IsUnset(const eng::Quat& q) { return q.w == 0 && q.x == 0 && q.y == 0 && q.z == 0; }

// Normalised linear interpolation the shortest way round.
eng::Quat Nlerp(const eng::Quat& from, eng::Quat to, float t) {
    if (glm::dot(from, to) < 0) to = -to;
    return glm::normalize(from * (1.0f - t) + to * t);
}

}  // namespace

void BumperCar::Fields(eng::FieldBinder& b) {
    RideSeat::Fields(b);
    b.Field("rb", rb);
    b.Field("speed", speed);
    b.Field("rotationSpeed", rotationSpeed);
    b.Operation(kChangeDirection, [this] { ChangeDirection(); });
}

void BumperCar::Validate(eng::LevelCheck& check) const {
    // The car drives by having its own body's velocity set: a body elsewhere would move
    // something else, and a kinematic one ignores velocity and would never leave its spot.
    const eng::RigidBody* body = rb.get();
    check.Require(body != nullptr, "rb", "the car's rigid body");
    check.Require(&body->object() == &object(), "rb", "a rigid body on the car's own object");
    check.Require(!body->isKinematic, "rb", "a dynamic rigid body (a kinematic car never drives)");
    // Wall and car hits are told to the car's own object; without a solid there it never turns.
    const auto colliders = object().GetComponents<eng::Collider>();
    check.Require(std::any_of(colliders.begin(), colliders.end(), [](const eng::Collider* c) { return !c->isTrigger; }),
                  "", "a solid collider on the car's own object");
    check.Require(sitPosition.get() != nullptr, "sitPosition", "the seat point in the car");
}

void BumperCar::OnFirstFrame() {
    // The first delay counts real seconds so a slowed or sped-up game starts every car at
    // the same moment on the clock; the changes themselves then follow game time.
    Delay(kFirstChangeDelay, [this] { StartChangingDirection(); }, true);
}

void BumperCar::StartChangingDirection() {
    changeInterval_ = random().Range(kMinChangeInterval, kMaxChangeInterval);
    Repeat(kChangeDirection, 0, changeInterval_);
}

void BumperCar::ChangeDirection() {
    if (!move) return;
    targetRotation = eng::EulerToQuat(eng::Vec3(0, random().Range(0.0f, kFullTurn), 0));
}

void BumperCar::OnPhysicsStep() {
    if (!move) return;
    eng::RigidBody* body = rb.get();
    if (!body) return;
    eng::Transform& t = transform();
    // Driving sets how the car runs along the floor, and it keeps falling: a vertical speed
    // of zero every step would cancel gravity, and a car lifted in a crash would hover there
    // until the run ends. It never keeps a speed upwards, though: a driving car shoved hard
    // into a wall or another car would otherwise be thrown into the air.
    eng::Vec3 drive = t.forward() * speed;
    drive.y = std::min(body->velocity().y, 0.0f);
    body->SetVelocity(drive);
    // No heading picked yet: the car drives straight on. Interpolating towards the all-zero
    // rotation would read as the identity and swing every car round to face +Z.
    if (IsUnset(targetRotation)) return;
    const float fraction = std::clamp(rotationSpeed * static_cast<float>(time().delta()), 0.0f, 1.0f);
    t.SetRotation(Nlerp(t.rotation(), targetRotation, fraction));
}

void BumperCar::OnCollide(eng::Collision& collision) {
    eng::SceneObject& other = collision.other->object();
    if (other.GetComponent<BumperCarBorder>()) ChangeDirection();
    if (other.GetComponent<BumperCar>()) ChangeDirection();
}

}  // namespace game

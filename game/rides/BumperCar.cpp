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
// A contact whose normal lies flatter than this (its share across the floor) is a wall or a
// car's side; a steeper one is the floor the car runs on, which the drive never pushes into.
constexpr float kMinSideways = 0.5f;
// [Units: world units/s] A drive this slow into a contact counts as none.
constexpr float kSlack = 1e-4f;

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
    b.Field("acceleration", acceleration);
    b.Operation(kChangeDirection, [this] { ChangeDirection(); });
}

void BumperCar::Validate(eng::LevelCheck& check) const {
    // The car drives by having its own body's velocity set: a body elsewhere would move
    // something else, and a kinematic one ignores velocity and would never leave its spot.
    const eng::RigidBody* body = rb.get();
    check.Require(body != nullptr, "rb", "the car's rigid body");
    check.Require(&body->object() == &object(), "rb", "a rigid body on the car's own object");
    check.Require(!body->isKinematic, "rb", "a dynamic rigid body (a kinematic car never drives)");
    check.Require(acceleration > 0, "acceleration", "a value above 0 (a car without it never moves)");
    // Wall and car hits are told to the car's own object; without a solid there it never turns.
    const auto colliders = object().GetComponents<eng::Collider>();
    check.Require(std::any_of(colliders.begin(), colliders.end(), [](const eng::Collider* c) { return !c->isTrigger; }),
                  "", "a solid collider on the car's own object");
    check.Require(sitPosition.get() != nullptr, "sitPosition", "the seat point in the car");
}

void BumperCar::OnFirstFrame() {
    // A car free to tip or to rise climbs whatever a pile-up presses it against, onto another
    // car or over the wall, and leaves the arena; one not swept every step ends a hard knock
    // inside a wall. The car holds its own body so, whatever the level's body says: levels
    // written before the body had these locks still load and keep their cars in the arena.
    if (eng::RigidBody* body = rb.get()) {
        body->freezeRotationX = true;
        body->freezeRotationZ = true;
        body->freezePositionY = true;
        body->continuous = true;
    }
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

bool BumperCar::SideOf(const eng::ContactPoint& contact, eng::Vec3& side) {
    side = eng::Vec3(contact.normal.x, 0, contact.normal.z);
    const float across = glm::length(side);
    if (across < kMinSideways) return false;
    side /= across;
    return true;
}

eng::Vec3 BumperCar::DriveVelocity() const {
    const eng::Vec3 forward = transform().forward();
    const eng::Vec3 flat(forward.x, 0, forward.z);
    eng::Vec3 drive = glm::length(flat) > 0 ? glm::normalize(flat) * speed : eng::Vec3(0);
    eng::Vec3 side;
    for (const eng::ContactPoint& c : contacts_)
        if (SideOf(c, side)) drive -= side * std::min(glm::dot(drive, side), 0.0f);
    // Pressed into a corner between two solids: dropping one's part may point the drive into
    // the other; nothing is left that runs along both.
    for (const eng::ContactPoint& c : contacts_)
        if (SideOf(c, side) && glm::dot(drive, side) < -kSlack) return eng::Vec3(0);
    return drive;
}

float BumperCar::IntoContacts(const eng::Vec3& velocity, const eng::Vec3& spin, eng::Vec3* push) const {
    const eng::Vec3 centre = transform().position();
    float worst = 0;
    eng::Vec3 side;
    for (const eng::ContactPoint& c : contacts_) {
        if (!SideOf(c, side)) continue;
        const eng::Vec3 at = c.point - centre;
        const float into = glm::dot(velocity + glm::cross(spin, eng::Vec3(at.x, 0, at.z)), side);
        if (into >= -kSlack) continue;
        worst = std::min(worst, into);
        if (push) *push -= side * into;
    }
    return worst;
}

void BumperCar::OnPhysicsStep() {
    eng::RigidBody* body = rb.get();
    if (!body) return;
    if (!move) {
        // The drive's turn ends with it: the car coasts on in the heading it had.
        if (driving_) body->SetAngularVelocity(eng::Vec3(0));
        driving_ = false;
        return;
    }
    driving_ = true;
    eng::Transform& t = transform();
    const float dt = static_cast<float>(time().delta());
    body->GetContacts(contacts_);

    // 1. The heading: a share of the way towards the target, or straight on while no heading
    //    was picked yet (interpolating towards the all-zero rotation would read as the
    //    identity and swing every car round to face +Z).
    const float fraction = std::clamp(rotationSpeed * dt, 0.0f, 1.0f);
    const eng::Quat to = IsUnset(targetRotation) ? t.rotation() : Nlerp(t.rotation(), targetRotation, fraction);
    eng::Quat delta = to * glm::inverse(t.rotation());
    if (delta.w < 0) delta = -delta;
    const float angle = 2 * std::acos(std::clamp(delta.w, -1.0f, 1.0f));
    const eng::Vec3 axis(delta.x, delta.y, delta.z);
    // The turn goes through the body's spin, so a wall or car beside it stops it like any
    // other motion. Quicker than the physics can turn a body in one step, it is set at once.
    eng::Vec3 spin(0);
    if (angle > eng::RigidBody::kMaxTurnPerStep) t.SetRotation(to);
    else if (glm::length(axis) > 0) spin = axis / glm::length(axis) * (angle / dt);

    // 2. The speed: forward at full speed along the floor, less what points into a solid it
    //    touches, reached at its acceleration from whatever speed the last hit left it with.
    const eng::Vec3 now = body->velocity();
    const eng::Vec3 flatNow(now.x, 0, now.z);
    eng::Vec3 change = DriveVelocity() - flatNow;
    if (glm::length(change) > acceleration * dt) change *= acceleration * dt / glm::length(change);
    eng::Vec3 velocity = flatNow + change;

    // 3. Clear of what it touches: a corner the turn swings into a wall or car pivots off it
    //    (the car backs away as much); wedged so that it cannot, the car waits to turn.
    eng::Vec3 push(0);
    IntoContacts(velocity, spin, &push);
    if (IntoContacts(velocity + push, spin, nullptr) < 0) spin = eng::Vec3(0);
    else velocity += push;

    body->SetVelocity(velocity);
    // The body's damping takes its share of the spin before the step turns it.
    body->SetAngularVelocity(spin * (1 + body->angularDamping * dt));
}

void BumperCar::OnCollide(eng::Collision& collision) {
    eng::SceneObject& other = collision.other->object();
    if (other.GetComponent<BumperCarBorder>()) ChangeDirection();
    if (other.GetComponent<BumperCar>()) ChangeDirection();
}

}  // namespace game

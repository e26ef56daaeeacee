#pragma once

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "game/rides/RideSeat.h"

#include <vector>

namespace eng {
struct Collision;
}

namespace game {

// A bumper car: a seat the rider walks to and hops into where the car stands, and a dynamic
// body that, while the arena's run lets it drive, goes straight ahead at `speed` and turns
// towards `targetRotation`. It picks a new random heading at an interval of its own and
// whenever it hits the arena's wall or another car; parked or coasting it only keeps its heading.
//
// A car runs on its floor: its body may neither rise nor tip (the level locks both), so a
// pile-up can never lift it onto another car or over a wall. A driving car never drives into
// what it touches (a wall, another car): that part of its drive goes, and it slides along
// instead until its new heading takes it away. It picks up speed at `acceleration`, so a car
// bounced off a wall comes back gently rather than at full speed into the same spot, and it
// turns through its body's spin, so a wall beside it stops the turn as it stops a push.
class BumperCar : public RideSeat {
public:
    // [Units: s, real time] From the car's first frame to its first change of direction.
    static constexpr double kFirstChangeDelay = 5.0;
    // [Units: s] The range each car draws its own interval between changes from.
    static constexpr float kMinChangeInterval = 2.0f;
    static constexpr float kMaxChangeInterval = 5.0f;
    // The name the repeating call finds the change of direction by.
    static constexpr const char* kChangeDirection = "ChangeDirection";

    bool move = false;              // the car drives; set and cleared only by the ride's run
    eng::Ref<eng::RigidBody> rb;    // the car's own dynamic body
    float speed = 10;               // [Units: world units/s] [Limit: >= 0]
    float rotationSpeed = 2;        // [Units: 1/s] [Limit: >= 0] turn rate towards targetRotation
    // All four components zero until the first change of direction: the car holds its heading.
    eng::Quat targetRotation{0, 0, 0, 0};
    float acceleration = 20;        // [Units: world units/s²] [Limit: > 0] how fast the drive changes its velocity

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;
    void OnCollide(eng::Collision& collision) override;

    // A new random heading about the vertical, for a driving car only.
    void ChangeDirection();
    // [Units: s] The interval this car drew; 0 until its first change of direction.
    float changeInterval() const { return changeInterval_; }

protected:
    eng::Transform* WalkDestination() override { return &transform(); }
    AnimState RidingState() const override { return AnimState::BumperCar; }

private:
    void StartChangingDirection();
    // The across-the-floor normal of a contact with a wall or a car's side; false for the floor.
    static bool SideOf(const eng::ContactPoint& contact, eng::Vec3& side);
    // The drive's velocity along the floor: forward at `speed`, less what points into a solid
    // the car touches.
    eng::Vec3 DriveVelocity() const;
    // [Units: world units/s, below 0] How fast the car's contact points would run into what
    // they touch at this velocity and spin (0: none would); adds to `push` what undoes it.
    float IntoContacts(const eng::Vec3& velocity, const eng::Vec3& spin, eng::Vec3* push) const;

    float changeInterval_ = 0;
    bool driving_ = false;                      // the last step drove
    std::vector<eng::ContactPoint> contacts_;   // reused every step
};

}  // namespace game

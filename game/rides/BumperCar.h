#pragma once

#include "engine/core/Math.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/RigidBody.h"
#include "game/rides/RideSeat.h"

namespace game {

// A bumper car as a seat: the rider walks to the car where it stood when sent and hops in.
// The driving fields belong to the arena's run, which sets and clears `move`.
class BumperCar : public RideSeat {
public:
    bool move = false;              // the car drives; set and cleared only by the ride's run
    eng::Ref<eng::RigidBody> rb;    // the car's body
    float speed = 10;               // [Units: world units/s] [Limit: >= 0]
    float rotationSpeed = 2;        // [Units: 1/s] [Limit: >= 0] turn rate towards targetRotation
    // All four components zero until the first change of direction: the car holds its heading.
    eng::Quat targetRotation{0, 0, 0, 0};

    void Fields(eng::FieldBinder& b) override {
        RideSeat::Fields(b);
        b.Field("rb", rb);
        b.Field("speed", speed);
        b.Field("rotationSpeed", rotationSpeed);
    }

protected:
    eng::Transform* WalkDestination() override { return &transform(); }
    AnimState RidingState() const override { return AnimState::BumperCar; }
};

}  // namespace game

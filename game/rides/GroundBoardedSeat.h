#pragma once

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/rides/RideSeat.h"

namespace game {

// A seat high up or swinging, boarded from a point on the ground: the rider walks to that
// point and is put into the seat at once, without a hop.
class GroundBoardedSeat : public RideSeat {
public:
    eng::Ref<eng::Transform> walkPosition;  // the boarding point on the ground

    void Fields(eng::FieldBinder& b) override {
        RideSeat::Fields(b);
        b.Field("walkPosition", walkPosition);
    }
    void Validate(eng::LevelCheck& check) const override {
        RideSeat::Validate(check);
        // The rider would walk nowhere and never sit, holding the ride's run for good.
        check.Require(walkPosition != nullptr, "walkPosition", "the boarding point on the ground");
    }

protected:
    eng::Transform* WalkDestination() override { return walkPosition.get(); }
    AnimState RidingState() const override { return AnimState::Sit; }
    Seating SeatingKind() const override { return Seating::Direct; }
};

}  // namespace game

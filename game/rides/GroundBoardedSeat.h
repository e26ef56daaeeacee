#pragma once

#include "engine/core/FieldBinder.h"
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

protected:
    eng::Transform* WalkDestination() override { return walkPosition.get(); }
    AnimState RidingState() const override { return AnimState::Sit; }
    Seating SeatingKind() const override { return Seating::Direct; }
};

}  // namespace game

#pragma once

#include "game/rides/RideSeat.h"

namespace game {

// A flying-carpet seat: the rider walks to the seat object and hops on.
class FlyingCarpetSeat : public RideSeat {
protected:
    eng::Transform* WalkDestination() override { return &transform(); }
    AnimState RidingState() const override { return AnimState::FlyingCarpet; }
};

}  // namespace game

#pragma once

#include "game/rides/RideSeat.h"

namespace game {

// A free-fall seat: the rider walks to the seat object at the foot of the tower and hops on.
class FreeFallSeat : public RideSeat {
protected:
    eng::Transform* WalkDestination() override { return &transform(); }
    AnimState RidingState() const override { return AnimState::FreeFall; }
};

}  // namespace game

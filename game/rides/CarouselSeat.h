#pragma once

#include "game/rides/RideSeat.h"

namespace game {

// A carousel seat: the rider walks to the seat point itself and hops on.
class CarouselSeat : public RideSeat {
protected:
    eng::Transform* WalkDestination() override { return sitPosition.get(); }
    AnimState RidingState() const override { return AnimState::Carousel; }
};

}  // namespace game

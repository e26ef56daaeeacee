#pragma once

#include "game/rides/GroundBoardedSeat.h"

namespace game {

// A Ferris-wheel cabin seat. Wherever the cabin stopped, the rider is let off back at its
// boarding point, which is on the walkable ground.
class FerrisWheelSeat : public GroundBoardedSeat {
protected:
    void PlaceReleased(Customer& customer) override;
};

}  // namespace game

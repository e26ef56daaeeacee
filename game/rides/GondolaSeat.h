#pragma once

#include "game/rides/GroundBoardedSeat.h"

namespace game {

// A gondola seat: boarded from the ground, let off where the seat stands once the gondola
// hangs level again.
class GondolaSeat : public GroundBoardedSeat {};

}  // namespace game

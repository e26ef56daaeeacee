/*
 * Moves a released rider to the seat's walkPosition, or leaves the position alone when none is
 * set.
 */
#include "game/rides/FerrisWheelSeat.h"

#include "game/characters/Customer.h"

namespace game {

void FerrisWheelSeat::PlaceReleased(Customer& customer) {
    if (eng::Transform* point = walkPosition.get()) customer.transform().SetPosition(point->position());
}

}  // namespace game

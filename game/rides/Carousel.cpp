/*
 * Binds the seats and animators between the leading and trailing fields shared by rides, and reads
 * the carousel's payout from the economy.
 */
#include "game/rides/Carousel.h"

#include "engine/core/FieldBinder.h"
#include "game/core/Economy.h"

namespace game {

void Carousel::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("carouselSeats", carouselSeats);
    b.Field("animators", animators);
    BindTrailingFields(b);
}

int Carousel::PayoutValue(const Economy& economy) const { return economy.carouselValue; }

}  // namespace game

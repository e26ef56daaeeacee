/*
 * Binds the carpet's seats and animators between the leading and trailing ride fields, and takes
 * its payout from the economy's flyingCarpetValue.
 */
#include "game/rides/FlyingCarpet.h"

#include "engine/core/FieldBinder.h"
#include "game/core/Economy.h"

namespace game {

void FlyingCarpet::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("flyingCarpetSeats", flyingCarpetSeats);
    b.Field("animators", animators);
    BindTrailingFields(b);
}

int FlyingCarpet::PayoutValue(const Economy& economy) const { return economy.flyingCarpetValue; }

}  // namespace game

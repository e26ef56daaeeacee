/*
 * Pays hotDogValue per serving, read afresh from the economy each time.
 */
#include "game/services/HotDogStand.h"

#include "game/core/Economy.h"

namespace game {

int HotDogStand::PayoutValue(const Economy& economy) const { return economy.hotDogValue; }

}  // namespace game

/*
 * Pays iceCreamValue per serving, read afresh from the economy each time.
 */
#include "game/services/IceCreamStand.h"

#include "game/core/Economy.h"

namespace game {

int IceCreamStand::PayoutValue(const Economy& economy) const { return economy.iceCreamValue; }

}  // namespace game

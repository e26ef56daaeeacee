#pragma once

#include "game/services/FoodStand.h"

namespace game {

// The stand that sells ice cream.
class IceCreamStand : public FoodStand {
protected:
    int PayoutValue(const Economy& economy) const override;
};

}  // namespace game

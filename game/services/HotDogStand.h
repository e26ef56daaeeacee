#pragma once

#include "game/services/FoodStand.h"

namespace game {

// The stand that sells hot dogs.
class HotDogStand : public FoodStand {
protected:
    int PayoutValue(const Economy& economy) const override;
};

}  // namespace game

#pragma once

#include "game/core/Singleton.h"

namespace game {

// What one served customer pays into the serving activity's money pile, per activity. Every
// value comes from the level; one the level leaves out is 0 (pays nothing).
class Economy : public Singleton<Economy> {
public:
    void Fields(eng::FieldBinder& b) override;

    int receptionValue = 0;
    int carouselValue = 0;
    int flyingCarpetValue = 0;
    int bumperCarsValue = 0;
    int ferrisWheelValue = 0;
    int freeFallValue = 0;
    int gondolaValue = 0;
    int horrorTrainValue = 0;
    int portableToiletValue = 0;
    int hotDogValue = 0;
    int iceCreamValue = 0;
};

}  // namespace game

/*
 * Binds one integer per activity to a field name spelled exactly like its member. The strings are
 * the level's side of the contract, so renaming one means changing the level data too.
 */
#include "game/core/Economy.h"

#include "engine/core/FieldBinder.h"

namespace game {

void Economy::Fields(eng::FieldBinder& b) {
    b.Field("receptionValue", receptionValue);
    b.Field("carouselValue", carouselValue);
    b.Field("flyingCarpetValue", flyingCarpetValue);
    b.Field("bumperCarsValue", bumperCarsValue);
    b.Field("ferrisWheelValue", ferrisWheelValue);
    b.Field("freeFallValue", freeFallValue);
    b.Field("gondolaValue", gondolaValue);
    b.Field("horrorTrainValue", horrorTrainValue);
    b.Field("portableToiletValue", portableToiletValue);
    b.Field("hotDogValue", hotDogValue);
    b.Field("iceCreamValue", iceCreamValue);
}

}  // namespace game

/*
 * Links the ride and seat classes to text names in the component registry, with one Add call per
 * class. The class goes in as the template argument and the name as a plain string, so the pairing
 * is written down only in this list. The function keeps no state and works on the registry its
 * caller passes in.
 */
#include "game/rides/RidesModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/rides/BumperCar.h"
#include "game/rides/BumperCarBorder.h"
#include "game/rides/BumperCars.h"
#include "game/rides/Carousel.h"
#include "game/rides/CarouselSeat.h"
#include "game/rides/FerrisWheel.h"
#include "game/rides/FerrisWheelCabin.h"
#include "game/rides/FerrisWheelSeat.h"
#include "game/rides/FlyingCarpet.h"
#include "game/rides/FlyingCarpetSeat.h"
#include "game/rides/FreeFall.h"
#include "game/rides/FreeFallSeat.h"
#include "game/rides/Gondola.h"
#include "game/rides/GondolaSeat.h"
#include "game/rides/HorrorTrain.h"
#include "game/rides/HorrorTrainCarriage.h"
#include "game/rides/HorrorTrainSeat.h"

namespace game {

void RegisterRideComponents(eng::ComponentRegistry& registry) {
    // The strings repeat the class names letter for letter, but the compiler does not compare
    // them: renaming a class leaves its string as it was.
    registry.Add<CarouselSeat>("CarouselSeat");
    registry.Add<FlyingCarpetSeat>("FlyingCarpetSeat");
    registry.Add<FreeFallSeat>("FreeFallSeat");
    registry.Add<FerrisWheelSeat>("FerrisWheelSeat");
    registry.Add<GondolaSeat>("GondolaSeat");
    registry.Add<BumperCar>("BumperCar");
    registry.Add<HorrorTrainSeat>("HorrorTrainSeat");
    registry.Add<Carousel>("Carousel");
    registry.Add<FlyingCarpet>("FlyingCarpet");
    registry.Add<FreeFall>("FreeFall");
    registry.Add<BumperCars>("BumperCars");
    registry.Add<BumperCarBorder>("BumperCarBorder");
    registry.Add<FerrisWheel>("FerrisWheel");
    registry.Add<FerrisWheelCabin>("FerrisWheelCabin");
    registry.Add<Gondola>("Gondola");
    registry.Add<HorrorTrain>("HorrorTrain");
    registry.Add<HorrorTrainCarriage>("HorrorTrainCarriage");
}

}  // namespace game

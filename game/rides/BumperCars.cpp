#include "game/rides/BumperCars.h"

#include "engine/core/FieldBinder.h"
#include "game/core/Economy.h"

namespace game {

void BumperCars::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("bumperCars", bumperCars);
    BindTrailingFields(b);
}

int BumperCars::PayoutValue(const Economy& economy) const { return economy.bumperCarsValue; }

eng::Routine BumperCars::StartBumperCars(std::vector<eng::Ref<BumperCar>> cars) {
    isActive = true;
    while (!SeatsReady(cars)) co_await eng::Wait::NextFrame();
    for (const auto& car : cars)
        if (BumperCar* c = car.get()) c->move = true;
    co_await eng::Wait::Seconds(kDriveDuration);
    // Each car stops and lets its rider off before the next, so riders step out one by one
    // where their cars came to rest.
    for (const auto& car : cars) {
        if (BumperCar* c = car.get()) {
            c->move = false;
            c->RemoveCustomers();
        }
    }
    CycleEnd();
}

}  // namespace game

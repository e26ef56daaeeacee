#pragma once

#include "game/rides/BumperCar.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The bumper-car arena: a run lets every seated car drive for a while and then lets each rider
// off where its car stands. The cars stay where they stopped; the next riders board there.
class BumperCars : public Ride<BumperCar> {
public:
    // [Units: s] How long the cars drive per run.
    static constexpr double kDriveDuration = 10.0;

    std::vector<eng::Ref<BumperCar>> bumperCars;  // every car, locked ones included

    void Fields(eng::FieldBinder& b) override;

    std::vector<eng::Ref<BumperCar>> GetActiveBumperCars() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<BumperCar>>& SeatList() override { return bumperCars; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<BumperCar>> cars) override { return StartBumperCars(std::move(cars)); }

private:
    eng::Routine StartBumperCars(std::vector<eng::Ref<BumperCar>> cars);
};

}  // namespace game

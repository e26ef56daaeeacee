#pragma once

#include "game/rides/HorrorTrainSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The horror train: a run sends off every carriage carrying a seat of the run; the carriages
// let their own riders off back at the station, and the run ends once all of them are home.
class HorrorTrain : public Ride<HorrorTrainSeat> {
public:
    std::vector<eng::Ref<HorrorTrainSeat>> horrorTrainSeats;  // every seat, locked ones included

    void Fields(eng::FieldBinder& b) override;

    std::vector<eng::Ref<HorrorTrainSeat>> GetActiveHorrorTrainSeats() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<HorrorTrainSeat>>& SeatList() override { return horrorTrainSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<HorrorTrainSeat>> seats) override { return StartHorrorTrain(std::move(seats)); }

private:
    eng::Routine StartHorrorTrain(std::vector<eng::Ref<HorrorTrainSeat>> seats);
};

}  // namespace game

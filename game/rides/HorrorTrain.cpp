#include "game/rides/HorrorTrain.h"

#include "engine/core/FieldBinder.h"
#include "game/core/Economy.h"
#include "game/rides/HorrorTrainCarriage.h"

namespace game {

void HorrorTrain::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("horrorTrainSeats", horrorTrainSeats);
    BindTrailingFields(b);
}

int HorrorTrain::PayoutValue(const Economy& economy) const { return economy.horrorTrainValue; }

eng::Routine HorrorTrain::StartHorrorTrain(std::vector<eng::Ref<HorrorTrainSeat>> seats) {
    isActive = true;
    while (!SeatsReady(seats)) co_await eng::Wait::NextFrame();
    // A carriage carrying several seats is asked once per seat and starts once.
    for (const auto& seat : seats)
        if (HorrorTrainSeat* s = seat.get()) s->Action();
    co_await eng::Wait::NextFrame();
    // Back in service only once every carriage of the run is home: ending at the first one
    // would seat new riders on carriages still out on a longer trip.
    while (!SeatsLetOff(seats)) co_await eng::Wait::NextFrame();
    CycleEnd();
}

}  // namespace game

#include "game/rides/HorrorTrain.h"

#include "engine/core/FieldBinder.h"
#include "game/core/Economy.h"
#include "game/rides/HorrorTrainCarriage.h"

#include <algorithm>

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
    std::vector<eng::Ref<HorrorTrainCarriage>> carriages;
    for (const auto& seat : seats) {
        HorrorTrainSeat* s = seat.get();
        if (!s) continue;
        s->Action();
        if (s->carriage) carriages.push_back(s->carriage);
    }
    co_await eng::Wait::NextFrame();
    // Back in service only once every carriage of the run is home. Ending at the first one
    // would seat new riders on carriages still out on a longer trip; ending once no rider is
    // left (all taken out of the park on the way) would board the next ones onto a carriage
    // still travelling, to be let off there without ever having sat.
    while (std::any_of(carriages.begin(), carriages.end(),
                       [](const eng::Ref<HorrorTrainCarriage>& c) { return c && c->isMoving; }))
        co_await eng::Wait::NextFrame();
    CycleEnd();
}

}  // namespace game

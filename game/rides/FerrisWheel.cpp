#include "game/rides/FerrisWheel.h"

#include "engine/core/Time.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/core/Economy.h"

#include <glm/gtc/quaternion.hpp>

namespace game {

void FerrisWheel::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("ferrisWheelSeats", ferrisWheelSeats);
    b.Field("ferrisWheelCabins", ferrisWheelCabins);
    b.Field("wheel", wheel);
    b.Field("rotationSpeed", rotationSpeed);
    BindTrailingFields(b);
}

void FerrisWheel::Validate(eng::LevelCheck& check) const {
    RideCycle::Validate(check);
    check.Require(wheel != nullptr, "wheel", "the wheel's turning part");
}

int FerrisWheel::PayoutValue(const Economy& economy) const { return economy.ferrisWheelValue; }

void FerrisWheel::SetCabinsLevelling(bool on) {
    // The component, not the cabin: the cabins stay visible with their riders between runs.
    for (const auto& cabin : ferrisWheelCabins)
        if (FerrisWheelCabin* c = cabin.get()) c->SetEnabled(on);
}

eng::Routine FerrisWheel::StartFerrisWheel(std::vector<eng::Ref<FerrisWheelSeat>> seats) {
    isActive = true;
    while (!SeatsReady(seats)) co_await eng::Wait::NextFrame();

    SetCabinsLevelling(true);
    float elapsed = 0;  // [Units: s] turning time so far
    do {
        const float step = static_cast<float>(time().delta());
        if (eng::Transform* w = wheel.get())
            w->SetLocalRotation(w->localRotation() * glm::angleAxis(glm::radians(rotationSpeed * step), eng::kForward));
        elapsed += step;
        co_await eng::Wait::NextFrame();
    } while (elapsed < kTurnDuration);
    SetCabinsLevelling(false);

    // A seat whose rider is gone keeps its slot, so the others leave at their usual times.
    for (const auto& seat : seats) {
        if (FerrisWheelSeat* s = seat.get()) s->RemoveCustomers();
        co_await eng::Wait::Seconds(kUnloadInterval);
    }
    CycleEnd();
}

}  // namespace game

#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Routine.h"
#include "game/rides/RideCycle.h"
#include "game/rides/RideSeat.h"

#include <utility>
#include <vector>

namespace game {

// The cycle over one ride's own seat class: the seat list, the active seats and the run, all
// typed, so each ride's run works on its own seats.
template <class Seat>
class Ride : public RideCycle {
public:
    // [Units: s] How long rides animated by level-made clips move per run.
    static constexpr double kAnimatedRunDuration = 5.0;

    // A new list of the seats switched on in the scene, in seat-list order.
    std::vector<eng::Ref<Seat>> GetActiveSeats() {
        std::vector<eng::Ref<Seat>> out;
        for (const auto& seat : SeatList())
            if (Seat* s = seat.get(); s && s->object().activeInScene()) out.push_back(seat);
        return out;
    }

protected:
    virtual std::vector<eng::Ref<Seat>>& SeatList() = 0;
    // The run: starts with isActive set and waits for SeatsReady, moves, lets the riders off
    // in its own way and ends with CycleEnd().
    virtual eng::Routine Run(std::vector<eng::Ref<Seat>> seats) = 0;

    int ActiveSeatCount() const final {
        int count = 0;
        for (const auto& seat : const_cast<Ride*>(this)->SeatList())
            if (const Seat* s = seat.get(); s && s->object().activeInScene()) ++count;
        return count;
    }

    std::vector<eng::Ref<RideSeat>> ActiveRideSeats() final {
        std::vector<eng::Ref<RideSeat>> out;
        for (auto& seat : GetActiveSeats()) out.emplace_back(seat);
        return out;
    }

    bool SeatsHold(const Customer& customer) final {
        for (const auto& seat : SeatList())
            if (const Seat* s = seat.get(); s && s->Rider() == &customer) return true;
        return false;
    }

    void StartRun(const std::vector<eng::Ref<RideSeat>>& seats) final {
        std::vector<eng::Ref<Seat>> typed;
        for (const auto& seat : seats) typed.push_back(seat.template Cast<Seat>());
        StartRoutine(Run(std::move(typed)));
    }

    // The run of the rides whose parts play level-made clips for a fixed time: the parts move
    // only for that time, and everyone gets off together.
    eng::Routine AnimateFor(std::vector<eng::Ref<Seat>> seats, const std::vector<eng::Ref<eng::Animator>>& animators) {
        isActive = true;
        while (!SeatsReady(seats)) co_await eng::Wait::NextFrame();
        for (const auto& a : animators)
            if (a) a->SetEnabled(true);
        co_await eng::Wait::Seconds(kAnimatedRunDuration);
        for (const auto& a : animators)
            if (a) a->SetEnabled(false);
        RemoveAllCustomers(seats);
        CycleEnd();
    }
};

}  // namespace game

#pragma once

#include "engine/animation/Animator.h"
#include "game/rides/FlyingCarpetSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The flying carpet: like the carousel, its parts play their clips for a few seconds per run.
class FlyingCarpet : public Ride<FlyingCarpetSeat> {
public:
    std::vector<eng::Ref<FlyingCarpetSeat>> flyingCarpetSeats;  // every seat, locked ones included
    std::vector<eng::Ref<eng::Animator>> animators;             // the moving parts; on only during a run

    void Fields(eng::FieldBinder& b) override;

    std::vector<eng::Ref<FlyingCarpetSeat>> GetActiveFlyingCarpetSeats() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<FlyingCarpetSeat>>& SeatList() override { return flyingCarpetSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<FlyingCarpetSeat>> seats) override { return StartFlyingCarpet(std::move(seats)); }

private:
    eng::Routine StartFlyingCarpet(std::vector<eng::Ref<FlyingCarpetSeat>> seats) {
        return AnimateFor(std::move(seats), animators);
    }
};

}  // namespace game

#pragma once

#include "engine/animation/Animator.h"
#include "game/rides/FreeFallSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The free-fall tower: a run plays the tower's drop once and lets the riders off when the
// tower is back at rest, however long the level made the drop.
class FreeFall : public Ride<FreeFallSeat> {
public:
    // The tower's contract with its animator, on layer 0.
    static constexpr const char* kRestState = "Empty";
    static constexpr const char* kDropState = "FreeFall";
    static constexpr const char* kDropTrigger = "Action";
    static constexpr int kTowerLayer = 0;

    std::vector<eng::Ref<FreeFallSeat>> freeFallSeats;  // every seat, locked ones included
    eng::Ref<eng::Animator> animator;                   // the tower; rest, drop and the trigger between

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    std::vector<eng::Ref<FreeFallSeat>> GetActiveFreeFallSeats() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<FreeFallSeat>>& SeatList() override { return freeFallSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<FreeFallSeat>> seats) override { return StartCarousel(std::move(seats)); }

private:
    eng::Routine StartCarousel(std::vector<eng::Ref<FreeFallSeat>> seats);
    bool TowerIn(const char* state) const;
};

}  // namespace game

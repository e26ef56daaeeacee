#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Event.h"
#include "game/rides/CarouselSeat.h"
#include "game/rides/Ride.h"

#include <vector>

namespace game {

// The carousel: its parts turn for a few seconds per run. Its boardings are also what the
// first-play tutorial follows.
class Carousel : public Ride<CarouselSeat> {
public:
    std::vector<eng::Ref<CarouselSeat>> carouselSeats;  // every seat, locked ones included
    std::vector<eng::Ref<eng::Animator>> animators;     // the moving parts; on only during a run
    eng::Event OnGetCustomer;                           // after every completed boarding

    void Fields(eng::FieldBinder& b) override;

    std::vector<eng::Ref<CarouselSeat>> GetActiveCarouselSeats() { return GetActiveSeats(); }

protected:
    std::vector<eng::Ref<CarouselSeat>>& SeatList() override { return carouselSeats; }
    int PayoutValue(const Economy& economy) const override;
    eng::Routine Run(std::vector<eng::Ref<CarouselSeat>> seats) override { return StartCarousel(std::move(seats)); }
    void OnBoardingCompleted() override { OnGetCustomer.Raise(); }

private:
    eng::Routine StartCarousel(std::vector<eng::Ref<CarouselSeat>> seats) { return AnimateFor(std::move(seats), animators); }
};

}  // namespace game

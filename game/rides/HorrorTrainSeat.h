#pragma once

#include "game/rides/RideSeat.h"

namespace game {

class HorrorTrainCarriage;

// A seat on a horror-train carriage. The carriage, not the ride, turns its riders afraid on
// the way out and lets them off back at the station.
class HorrorTrainSeat : public RideSeat {
public:
    eng::Ref<HorrorTrainCarriage> carriage;  // the carriage this seat rides on

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    // Starts this seat's carriage; a carriage already travelling ignores it.
    void Action();
    // The rider's pose for the way out. A seat with no rider has nobody to frighten.
    void AfraidCustomer();

protected:
    eng::Transform* WalkDestination() override { return &transform(); }
    AnimState RidingState() const override { return AnimState::Sit; }
};

}  // namespace game

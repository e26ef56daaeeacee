/*
 * Links a seat to the carriage that carries it: the ride's run starts the carriage through the
 * seat, and the level check proves the link holds in both directions.
 */
#include "game/rides/HorrorTrainSeat.h"

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/rides/HorrorTrainCarriage.h"

namespace game {

void HorrorTrainSeat::Fields(eng::FieldBinder& b) {
    RideSeat::Fields(b);
    b.Field("carriage", carriage);
}

void HorrorTrainSeat::Validate(eng::LevelCheck& check) const {
    RideSeat::Validate(check);
    // The carriage lets its riders off: a seat it does not know would keep its rider for good.
    const HorrorTrainCarriage* c = carriage.get();
    // Stays false for an unset carriage too, so the one check below covers both a missing and a
    // one-sided link.
    bool listed = false;
    if (c)
        for (const auto& seat : c->horrorTrainSeats) listed = listed || seat.get() == this;
    check.Require(listed, "carriage", "a carriage that lists this seat");
}

void HorrorTrainSeat::Action() {
    if (HorrorTrainCarriage* c = carriage.get()) c->Move();
}

void HorrorTrainSeat::AfraidCustomer() {
    // Null also for a rider switched off in the scene, whose pose is then left alone.
    Customer* customer = Rider();
    if (!customer) return;
    if (AnimationController* anim = customer->animController.get()) anim->SetAnimationState(AnimState::SitAfraid);
}

}  // namespace game

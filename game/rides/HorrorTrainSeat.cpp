#include "game/rides/HorrorTrainSeat.h"

#include "engine/core/FieldBinder.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/rides/HorrorTrainCarriage.h"

namespace game {

void HorrorTrainSeat::Fields(eng::FieldBinder& b) {
    RideSeat::Fields(b);
    b.Field("carriage", carriage);
}

void HorrorTrainSeat::Action() {
    if (HorrorTrainCarriage* c = carriage.get()) c->Move();
}

void HorrorTrainSeat::AfraidCustomer() {
    Customer* customer = activeCustomer.get();
    if (!customer) return;
    if (AnimationController* anim = customer->animController.get()) anim->SetAnimationState(AnimState::SitAfraid);
}

}  // namespace game

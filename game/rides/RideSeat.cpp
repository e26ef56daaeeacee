#include "game/rides/RideSeat.h"

#include "engine/core/Runtime.h"
#include "engine/core/Tweens.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AgentController.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/LineQueue.h"

namespace game {

void RideSeat::Fields(eng::FieldBinder& b) { b.Field("sitPosition", sitPosition); }

void RideSeat::Validate(eng::LevelCheck& check) const {
    // Without it the rider would be seated at the world origin, far from the ride.
    check.Require(sitPosition != nullptr, "sitPosition", "the seat point the rider sits at");
}

AgentController* RideSeat::AgentOf(Customer& customer) { return LineQueue::AgentOf(customer); }

void RideSeat::GetCustomer(Customer& customer) {
    activeCustomer = customer.RefAs<Customer>();
    // A rider destroyed while seated never got let off; its flag must not seat the new one.
    isReady = false;
    if (AgentController* agent = AgentOf(customer))
        if (eng::Transform* to = WalkDestination()) agent->SetAgentDestination(*to, AnimState::Walk, AnimState::Idle);
    StartRoutine(CheckCustomerReached(activeCustomer));
}

eng::Routine RideSeat::CheckCustomerReached(eng::Ref<Customer> customer) {
    for (;;) {
        // A rider destroyed on its way leaves the seat waiting, as one that never arrives does.
        Customer* c = customer.get();
        if (!c) co_return;
        AgentController* agent = AgentOf(*c);
        if (agent && agent->ReachedPosition()) {
            SitCustomer(*c);
            co_return;
        }
        co_await eng::Wait::NextFrame();
    }
}

void RideSeat::SitCustomer(Customer& customer) {
    if (AgentController* agent = AgentOf(customer)) agent->SetAgentEnabled(false);
    if (AnimationController* anim = customer.animController.get()) anim->SetAnimationState(RidingState());
    eng::Transform& t = customer.transform();
    t.SetParent(sitPosition.get(), true);

    if (SeatingKind() == Seating::Direct) {
        t.SetLocalPosition(eng::Vec3(0));
        t.SetLocalRotation(eng::Quat(1, 0, 0, 0));
        isReady = true;
        return;
    }
    // The hop reads as a hop with the tween library's default ease; no ease is set on purpose.
    runtime().tweens().LocalJump(t, eng::Vec3(0), kHopHeight, kHopCount, kHopDuration);
    runtime().tweens()
        .LocalRotate(t, eng::Quat(1, 0, 0, 0), kHopDuration)
        .OnComplete([this, alive = life(), rider = customer.RefAs<Customer>()] {
            // A seat gone, or let off before the hop landed, has no rider to report.
            if (alive->alive && activeCustomer && activeCustomer == rider) isReady = true;
        });
}

void RideSeat::RemoveCustomers() {
    Customer* customer = activeCustomer.get();
    if (!customer) return;
    customer->transform().SetParent(nullptr, true);
    PlaceReleased(*customer);
    if (AgentController* agent = AgentOf(*customer)) agent->SetAgentEnabled(true);
    if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SelectSideActivity(*customer);
    activeCustomer.reset();
    isReady = false;
}

}  // namespace game

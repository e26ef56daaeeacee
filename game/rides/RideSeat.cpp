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

Customer* RideSeat::Rider() const {
    Customer* c = activeCustomer.get();
    return c && c->object().activeInScene() ? c : nullptr;
}

void RideSeat::GetCustomer(Customer& customer) {
    // A rider switched off in the seat would otherwise ride along unseen under the new one.
    if (Customer* left = Vacate(); left && left->transform().parent() == sitPosition.get())
        left->transform().SetParent(nullptr, true);
    activeCustomer = customer.RefAs<Customer>();
    if (AgentController* agent = AgentOf(customer))
        if (eng::Transform* to = WalkDestination()) agent->SetAgentDestination(*to, AnimState::Walk, AnimState::Idle);
    arrival_ = StartRoutine(CheckCustomerReached(activeCustomer));
}

eng::Routine RideSeat::CheckCustomerReached(eng::Ref<Customer> customer) {
    for (;;) {
        // Taken out of the park or switched off on its way, the rider will never sit: the seat
        // is free for the next boarding, and a run already waiting has nobody to wait for.
        Customer* c = customer.get();
        if (!c || !c->object().activeInScene()) {
            activeCustomer.reset();
            isReady = false;
            co_return;
        }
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
    hop_ = runtime().tweens().LocalJump(t, eng::Vec3(0), kHopHeight, kHopCount, kHopDuration);
    turn_ = runtime().tweens().LocalRotate(t, eng::Quat(1, 0, 0, 0), kHopDuration);
    turn_.OnComplete([this, alive = life(), rider = customer.RefAs<Customer>()] {
        // A seat gone, or let off before the hop landed, has no rider to report.
        if (alive->alive && activeCustomer && activeCustomer == rider) isReady = true;
    });
}

Customer* RideSeat::Vacate() {
    // The walk-in check would seat the rider wherever it next stops, and the hop would carry
    // it on towards the seat point: neither may outlive the seat's hold on it.
    StopRoutine(arrival_);
    hop_.Kill();
    turn_.Kill();
    Customer* rider = activeCustomer.get();
    activeCustomer.reset();
    // A rider taken out while seated never got let off; its flag must not seat the next one.
    isReady = false;
    return rider;
}

void RideSeat::LetOff(Customer& customer) {
    customer.transform().SetParent(nullptr, true);
    if (!customer.object().activeInScene()) return;
    if (AgentController* agent = AgentOf(customer)) agent->SetAgentEnabled(true);
    if (CustomerManager* manager = CustomerManager::Instance(customer)) manager->SelectSideActivity(customer);
}

void RideSeat::RemoveCustomers() {
    Customer* customer = Vacate();
    if (!customer) return;
    PlaceReleased(*customer);
    LetOff(*customer);
}

void RideSeat::OnDisable() {
    Customer* rider = Vacate();
    if (!rider) return;
    if (rider->transform().parent() == sitPosition.get()) PlaceReleased(*rider);
    // Handed on in the next frame: a rider in the seat goes off with it, and the switch-off,
    // still working through the seat's children, would end the walk the dispatcher gave it now.
    rider->Delay(0, [left = rider->RefAs<Customer>()] {
        if (Customer* c = left.get()) LetOff(*c);
    });
}

}  // namespace game

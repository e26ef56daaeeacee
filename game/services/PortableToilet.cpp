#include "game/services/PortableToilet.h"

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/core/Economy.h"
#include "game/core/ParkStats.h"
#include "game/flow/CustomerManager.h"
#include "game/progression/FixArea.h"
#include "game/progression/MoneyBlock.h"

#include <glm/geometric.hpp>

namespace game {

void PortableToilet::Fields(eng::FieldBinder& b) {
    b.Field("activeCustomer", activeCustomer);
    b.Field("lineCustomers", lineCustomers);
    b.Field("toiletPosition", toiletPosition);
    b.Field("linePoints", linePoints);
    b.Field("useLimit", useLimit);
    b.Field("useCount", useCount);
    b.Field("fixArea", fixArea);
    b.Field("fixParticle", fixParticle);
    b.Field("moneyBlock", moneyBlock);
}

void PortableToilet::Validate(eng::LevelCheck& check) const {
    // Without a line point the toilet is never available, so nobody would ever use it.
    check.Require(!linePoints.empty(), "linePoints", "at least one line point");
    check.Require(static_cast<bool>(toiletPosition), "toiletPosition", "where the user stands");
    check.Require(static_cast<bool>(fixArea), "fixArea", "the toilet's FixArea");
    check.Require(static_cast<bool>(moneyBlock), "moneyBlock", "the toilet's MoneyBlock");
}

void PortableToilet::OnEnable() {
    StartRoutine(Subscribe());
    // Back from a switch-off: whoever waits goes in, if it works.
    if (CanAdmit()) AdmitNext();
}

void PortableToilet::OnFirstFrame() { fixArea->OnAreaFixed.Add(this, &PortableToilet::Fix); }

void PortableToilet::OnDisable() {
    // Switched off mid-use: its routines end here, so the user is sent away unpaid rather than
    // holding the toilet Occupied for good.
    StopAllRoutines();
    if (Customer* user = activeCustomer.get())
        if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(*user);
    activeCustomer.reset();
    occupied_ = false;
}

eng::Routine PortableToilet::Subscribe() { return CustomerManager::SubscribeSideActivity(*this, *this); }

bool PortableToilet::IsWorking() const { return fixArea && fixArea->IsAreaFixed(); }

bool PortableToilet::CanAdmit() const {
    // Switched off, it could not watch a user arrive (nothing runs on an inactive object), so
    // a user let in then would stand at the door for good: newcomers wait in the line instead
    // and go in when it is switched on again.
    return !occupied_ && IsWorking() && isActiveAndEnabled();
}

bool PortableToilet::IsAvailable() { return line_.Count() < linePoints.size(); }

void PortableToilet::GetCustomer(Customer& customer) {
    if (!CanAdmit()) {
        // The dispatcher asks IsAvailable first; one refused all the same walks out.
        if (!line_.Join(customer))
            if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(customer);
        return;
    }
    Admit(customer);
}

void PortableToilet::Admit(Customer& customer) {
    activeCustomer = customer.RefAs<Customer>();
    occupied_ = true;
    LineQueue::Send(customer, *toiletPosition);
    StartRoutine(CheckCustomerReached(activeCustomer));
}

void PortableToilet::AdmitNext() {
    Customer* next = line_.Front();
    if (!next) return;
    line_.Remove(*next);
    Admit(*next);
    ReorderLine();
}

eng::Routine PortableToilet::CheckCustomerReached(eng::Ref<Customer> customer) {
    for (;;) {
        Customer* c = customer.get();
        if (!c) {
            // Destroyed on its way (an exit volume): no use, no payment; the toilet is free.
            activeCustomer.reset();
            occupied_ = false;
            if (CanAdmit()) AdmitNext();
            co_return;
        }
        if (AgentController* agent = LineQueue::AgentOf(*c); agent && agent->ReachedPosition()) {
            StartRoutine(StartToiletAction(customer));
            co_return;
        }
        co_await eng::Wait::Seconds(kArrivalPoll);
    }
}

eng::Routine PortableToilet::StartToiletAction(eng::Ref<Customer> customer) {
    co_await eng::Wait::Seconds(kUseDuration);
    if (Economy* economy = Economy::Instance(*this)) moneyBlock->IncreaseMoney(economy->portableToiletValue);
    ParkStats::Of(runtime()).ServiceServed(object().name());
    if (Customer* c = customer.get())
        if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(*c);
    // A user destroyed after arriving still finishes its use; there is just nobody to wait for.
    while (Customer* c = customer.get()) {
        if (glm::distance(c->transform().position(), toiletPosition->position()) >= kClearRadius) break;
        co_await eng::Wait::NextFrame();
    }
    FinishUse();
}

void PortableToilet::FinishUse() {
    activeCustomer.reset();
    occupied_ = false;
    if (++useCount == useLimit) {
        useCount = 0;
        // Unlike a ride, the toilet breaks on every limit, outside the park's repair budget.
        fixArea->SetAreaFixed(false);
        ParkStats::Of(runtime()).ServiceBroke(object().name());
    }
    if (CanAdmit()) AdmitNext();
}

void PortableToilet::Fix() {
    if (fixParticle) fixParticle->Play();
    if (CanAdmit()) AdmitNext();
}

}  // namespace game

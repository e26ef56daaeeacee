#include "game/rides/RideCycle.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/level/LevelError.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/core/Economy.h"
#include "game/core/ParkStats.h"
#include "game/flow/CustomerManager.h"
#include "game/progression/FixArea.h"
#include "game/progression/FixAreaManager.h"
#include "game/progression/MoneyBlock.h"
#include "game/rides/RideSeat.h"

#include <algorithm>

namespace game {

void RideCycle::BindLeadingFields(eng::FieldBinder& b) {
    b.Field("lookPoint", lookPoint);
    b.Field("linePoints", linePoints);
}

void RideCycle::BindTrailingFields(eng::FieldBinder& b) {
    b.Field("useLimit", useLimit);
    b.Field("fixArea", fixArea);
    b.Field("unFixObject", unFixObject);
    b.Field("fixParticle", fixParticle);
    b.Field("fillImageCanvas", fillImageCanvas);
    b.Field("fillImage", fillImage);
    b.Field("host", host);
    b.Field("hostAnimator", hostAnimator);
    b.Field("moneyBlock", moneyBlock);
}

void RideCycle::Validate(eng::LevelCheck& check) const {
    // The dispatcher sends customers only to a ride with room in its line: without a single
    // line point the ride could never take anyone.
    check.Require(!linePoints.empty(), "linePoints", "at least one line point");
}

void RideCycle::OnEnable() { StartRoutine(Subscribe()); }

eng::Routine RideCycle::Subscribe() { return CustomerManager::SubscribeMainActivity(*this, *this); }

void RideCycle::OnFirstFrame() {
    if (FixArea* zone = fixArea.get()) zone->OnAreaFixed.Add(this, &RideCycle::Fix);
    // The ring starts idle whatever the level drew it at, so the first fill runs the full time.
    zone_.ResetRing();
}

void RideCycle::OnFrame() {
    if (IsHostActive()) GetCustomers();
}

void RideCycle::OnBodyEnter(eng::Collider& other) { zone_.Enter(other); }

void RideCycle::OnBodyStay(eng::Collider& other) {
    zone_.Stay(other, [this] { GetCustomers(); });
}

void RideCycle::OnBodyLeave(eng::Collider& other) { zone_.Leave(other); }

void RideCycle::GetCustomer(Customer& customer) {
    // The dispatcher asks IsAvailable first, so the line always has a point for a newcomer;
    // should it ever not, the customer walks out instead of standing nowhere.
    if (line_.Join(customer)) return;
    if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(customer);
}

int RideCycle::LineLimit() {
    const int points = static_cast<int>(linePoints.size());
    if (points == 0) return 0;
    return std::clamp(ActiveSeatCount() + kExtraLineRoom, 1, points);
}

bool RideCycle::IsAvailable() {
    // A ride with no seat switched on could only take customers it can never seat.
    if (ActiveSeatCount() == 0) return false;
    return static_cast<int>(line_.Count()) < LineLimit();
}

void RideCycle::GetCustomers() {
    if (line_.Empty() || isActive || IsBoarding()) return;
    // Asked every frame while a host stands here: the seats are listed only once the front
    // visitor is there to board.
    if (!line_.IsFrontReady()) return;
    DropGoneRiders();
    std::vector<eng::Ref<RideSeat>> seats = ActiveRideSeats();
    const std::size_t waiting = line_.Count();
    const std::size_t free = seats.size() > activeCustomers.size() ? seats.size() - activeCustomers.size() : 0;
    const std::size_t take = std::clamp<std::size_t>(free, 1, waiting);

    zone_.StartFill([this, seats = std::move(seats), take] { CompleteBoarding(seats, take); });
}

void RideCycle::CompleteBoarding(const std::vector<eng::Ref<RideSeat>>& seats, std::size_t take) {
    // Only those already standing on their points board; one still walking keeps its place.
    std::vector<Customer*> candidates;
    for (std::size_t i = 0; i < take; ++i) {
        Customer* c = line_.At(i);
        if (!c) break;
        if (AgentController* agent = LineQueue::AgentOf(*c); agent && agent->ReachedPosition()) candidates.push_back(c);
    }

    // A rider may have gone during the fill, or a seat been switched off with its rider (who
    // was let off): that seat is free again, and this one is no seat of the coming run.
    DropGoneRiders();
    std::vector<eng::Ref<RideSeat>> live;
    for (const auto& s : seats)
        if (s && s->object().activeInScene()) live.push_back(s);
    Economy* economy = Economy::Instance(*this);
    int boarded = 0;
    for (Customer* customer : candidates) {
        // The first seat of the list still without a rider. Seats unlocked in list order make
        // this the seat of the customer's boarding place; one unlocked in front of a taken
        // seat mid-loading is filled instead of a taken one being given twice.
        auto seat = std::find_if(live.begin(), live.end(), [](const eng::Ref<RideSeat>& s) { return !s->Rider(); });
        // No seat left to give (no seat was active at all): the rest stay in line, unpaid.
        if (seat == live.end()) break;
        line_.Remove(*customer);
        activeCustomers.push_back(customer->RefAs<Customer>());
        (*seat)->GetCustomer(*customer);
        if (moneyBlock && economy) moneyBlock->IncreaseMoney(PayoutValue(*economy));
        ParkStats::Of(runtime()).RideBoarded(object().name());
        ++boarded;
    }
    if (boarded > 0) {
        // Runs only with every seat of the list taken: a run a seat short would wait for
        // nobody there and leave a paid rider behind.
        if (std::all_of(live.begin(), live.end(), [](const eng::Ref<RideSeat>& s) { return s->Rider() != nullptr; }))
            StartRun(live);
        ReorderLine();
    }

    zone_.Finish();
    OnBoardingCompleted();
}

void RideCycle::DropGoneRiders() {
    // A customer taken out of the park or switched off on its way to its seat will never sit,
    // and one whose seat was switched off was let off: counting either would leave a seat that
    // no boarding fills and a run that never starts.
    std::erase_if(activeCustomers, [this](const eng::Ref<Customer>& c) { return !c || !SeatsHold(*c); });
}

void RideCycle::CycleEnd() {
    ParkStats::Of(runtime()).RideRan(object().name());
    activeCustomers.clear();
    ++useCount;
    if (useCount == useLimit) {
        useCount = 0;
        // Without a repair zone a granted breakdown could never end, so such a ride never asks.
        FixAreaManager* manager = fixArea ? FixAreaManager::Instance(*this) : nullptr;
        if (manager && manager->CanOpenFixArea()) {
            broken_ = true;
            Unfix();
            fixArea->SetAreaFixed(false);
            return;  // stays out of service until repaired
        }
    }
    isActive = false;
}

void RideCycle::Unfix() {
    if (unFixObject) unFixObject->SetActive(true);
}

void RideCycle::Fix() {
    // A zone the level starts broken can be repaired while this ride runs; only a breakdown
    // this ride was granted ends here.
    if (!broken_) return;
    broken_ = false;
    if (FixAreaManager* manager = FixAreaManager::Instance(*this)) manager->DecreaseFixAreaCount();
    if (unFixObject) unFixObject->SetActive(false);
    if (fixParticle) fixParticle->Play();
    isActive = false;
}

}  // namespace game

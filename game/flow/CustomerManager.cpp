#include "game/flow/CustomerManager.h"

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AnimState.h"
#include "game/characters/Customer.h"
#include "game/flow/LineQueue.h"

namespace game {

namespace {

// Registered activities are held by handles, so one destroyed after registering is skipped
// instead of called. An activity that is no component (a plain object) lives as long as the
// registration.
template <class I>
eng::Ref<I> HandleOf(I& activity) {
    if (auto* c = dynamic_cast<eng::Component*>(&activity)) return eng::Ref<I>(&activity, c->life());
    return eng::Ref<I>(&activity, std::make_shared<eng::LifeToken>());
}

// The live entries that say they are available, in list order (repeats kept, so a repeated
// entry weighs more in the draw).
template <class I>
std::vector<I*> Available(const std::vector<eng::Ref<I>>& list) {
    std::vector<I*> out;
    for (const auto& ref : list)
        if (I* a = ref.get(); a && a->IsAvailable()) out.push_back(a);
    return out;
}

}  // namespace

void CustomerManager::Fields(eng::FieldBinder& b) {
    b.Field("leavePoints", leavePoints);
    b.Field("sideActivityChance", sideActivityChance);
}

void CustomerManager::Validate(eng::LevelCheck& check) const {
    // Every customer leaving a ride or a stand may be sent to an exit.
    check.Require(!leavePoints.empty(), "leavePoints", "at least one leave point");
}

void CustomerManager::AddMainActivity(IMainActivity& activity) { mainActivities.push_back(HandleOf(activity)); }

void CustomerManager::AddSideActivity(ISideActivity& activity) { sideActivities.push_back(HandleOf(activity)); }

int CustomerManager::GetAvailableMainActivityCount() { return static_cast<int>(Available(mainActivities).size()); }

bool CustomerManager::SelectMainActivity(Customer& customer) {
    const auto available = Available(mainActivities);
    if (available.empty()) return false;
    available[random().Range(0, static_cast<int>(available.size()))]->GetCustomer(customer);
    return true;
}

void CustomerManager::SelectSideActivity(Customer& customer) {
    // The draw comes first, so a run's random sequence does not depend on what is available.
    if (random().Value() < sideActivityChance) {
        const auto available = Available(sideActivities);
        if (!available.empty()) {
            available[random().Range(0, static_cast<int>(available.size()))]->GetCustomer(customer);
            return;
        }
    }
    SendToLeavePoint(customer);
}

eng::Transform* CustomerManager::GetLeavePoint() {
    std::vector<eng::Transform*> live;
    for (const auto& p : leavePoints)
        if (eng::Transform* t = p.get()) live.push_back(t);
    if (live.empty()) return nullptr;
    return live[random().Range(0, static_cast<int>(live.size()))];
}

bool CustomerManager::SendToLeavePoint(Customer& customer) {
    eng::Transform* point = GetLeavePoint();
    if (!point) return false;
    LineQueue::Send(customer, *point);
    return true;
}

eng::Routine CustomerManager::SubscribeMainActivity(eng::Component& owner, IMainActivity& activity) {
    co_await eng::Wait::Seconds(kSubscribeDelay);
    if (CustomerManager* manager = Instance(owner)) manager->AddMainActivity(activity);
}

eng::Routine CustomerManager::SubscribeSideActivity(eng::Component& owner, ISideActivity& activity) {
    co_await eng::Wait::Seconds(kSubscribeDelay);
    if (CustomerManager* manager = Instance(owner)) manager->AddSideActivity(activity);
}

}  // namespace game

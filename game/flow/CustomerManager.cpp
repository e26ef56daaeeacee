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

// The live entries that say they are available, counted and picked in list order (repeats
// kept, so a repeated entry weighs more in the draw). Counted in place: the desk asks every
// frame, and a list built for each question would be thrown away at once.
template <class I>
int CountAvailable(const std::vector<eng::Ref<I>>& list) {
    int count = 0;
    for (const auto& ref : list)
        if (I* a = ref.get(); a && a->IsAvailable()) ++count;
    return count;
}

template <class I>
I* NthAvailable(const std::vector<eng::Ref<I>>& list, int n) {
    for (const auto& ref : list)
        if (I* a = ref.get(); a && a->IsAvailable() && n-- == 0) return a;
    return nullptr;
}

// One available entry drawn at random, or nullptr (and no draw) when there is none.
template <class I>
I* DrawAvailable(const std::vector<eng::Ref<I>>& list, eng::Random& random) {
    const int count = CountAvailable(list);
    return count == 0 ? nullptr : NthAvailable(list, random.Range(0, count));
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

int CustomerManager::GetAvailableMainActivityCount() { return CountAvailable(mainActivities); }

bool CustomerManager::SelectMainActivity(Customer& customer) {
    IMainActivity* activity = DrawAvailable(mainActivities, random());
    if (!activity) return false;
    activity->GetCustomer(customer);
    return true;
}

void CustomerManager::SelectSideActivity(Customer& customer) {
    // The draw comes first, so a run's random sequence does not depend on what is available.
    if (random().Value() < sideActivityChance) {
        if (ISideActivity* activity = DrawAvailable(sideActivities, random())) {
            activity->GetCustomer(customer);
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

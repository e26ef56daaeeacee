#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/core/Singleton.h"
#include "game/flow/IMainActivity.h"
#include "game/flow/ISideActivity.h"

#include <vector>

namespace game {

class Customer;

// Decides where customers go: from the desk to a random available ride, from a ride by
// chance to a random available side activity, otherwise to a random exit. Activities
// register themselves; nothing is ever unregistered, and one registered twice counts twice.
class CustomerManager : public Singleton<CustomerManager> {
public:
    // [Units: s] An activity registers this long after it is switched on, so activities present
    // at start all come in during the first second and late unlocks after their pad's effects.
    static constexpr double kSubscribeDelay = 1.0;

    std::vector<eng::Ref<IMainActivity>> mainActivities;  // in registration order, repeats kept
    std::vector<eng::Ref<ISideActivity>> sideActivities;  // in registration order, repeats kept
    std::vector<eng::Ref<eng::Transform>> leavePoints;    // exits, each inside a LeavePoint volume
    float sideActivityChance = 0;  // chance a customer leaving a ride looks for a side activity [Limit: 0 .. 1]

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;

    void AddMainActivity(IMainActivity& activity);
    void AddSideActivity(ISideActivity& activity);
    int GetAvailableMainActivityCount();
    // Sends the customer to a random available ride. Returns whether one took it: with none
    // available the customer is left where it is, for the caller to decide.
    bool SelectMainActivity(Customer& customer);
    void SelectSideActivity(Customer& customer);
    // A random exit; nullptr when there is none, which callers skip.
    eng::Transform* GetLeavePoint();
    // Walks the customer to a random exit; false (and nothing happens) when there is none.
    bool SendToLeavePoint(Customer& customer);

    // The shared body of every activity's Subscribe: wait kSubscribeDelay, then register.
    // `owner` is the activity's component, so the wait ends with it.
    static eng::Routine SubscribeMainActivity(eng::Component& owner, IMainActivity& activity);
    static eng::Routine SubscribeSideActivity(eng::Component& owner, ISideActivity& activity);
};

}  // namespace game

#pragma once

#include "engine/core/Routine.h"

namespace game {

class Customer;

// A food stand or the toilet, as the dispatcher sees it: the same three slots as a ride, kept
// as a separate type so a stand can never be picked as a ride or the other way round.
class ISideActivity {
public:
    virtual ~ISideActivity() = default;

    // Started by the activity itself each time it is enabled: waits, then registers with the
    // dispatcher (CustomerManager::SubscribeSideActivity does both).
    virtual eng::Routine Subscribe() = 0;
    virtual void GetCustomer(Customer& customer) = 0;
    virtual bool IsAvailable() = 0;
};

}  // namespace game

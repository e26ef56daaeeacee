#pragma once

#include "engine/core/Routine.h"

namespace game {

class Customer;

// A ride, as the dispatcher sees it. The slot order (Subscribe, GetCustomer, IsAvailable) is
// part of the contract every ride keeps.
class IMainActivity {
public:
    virtual ~IMainActivity() = default;

    // Started by the activity itself each time it is enabled: waits, then registers with the
    // dispatcher (CustomerManager::SubscribeMainActivity does both).
    virtual eng::Routine Subscribe() = 0;
    // Takes the customer into the activity's line or straight to its service point.
    virtual void GetCustomer(Customer& customer) = 0;
    // Whether the activity accepts one more customer now; asked afresh for every selection.
    virtual bool IsAvailable() = 0;
};

}  // namespace game

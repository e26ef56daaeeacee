#pragma once

#include "engine/core/Transform.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/LineQueue.h"

namespace game::test {

// [Units: s] Activities register kSubscribeDelay after the level starts; a few frames more
// settle that, so a test waiting this long finds every ride and stand registered.
inline constexpr double kRidesRegistered = CustomerManager::kSubscribeDelay + 0.1;

// The walking part of a customer, which every customer of a test park has.
inline AgentController& AgentOf(Customer& c) { return *LineQueue::AgentOf(c); }
// Where the customer was last sent walking; none when it was placed rather than walked.
inline const eng::Transform* DestinationOf(Customer& c) { return AgentOf(c).destinationTransform.get(); }

}  // namespace game::test

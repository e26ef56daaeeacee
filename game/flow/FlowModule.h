#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The customer's road: the reception desk and the dispatcher, and the repair zones with
// their manager.
void RegisterFlowComponents(eng::ComponentRegistry& registry);

}  // namespace game

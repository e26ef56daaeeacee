#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The rides and every seat class.
void RegisterRideComponents(eng::ComponentRegistry& registry);

}  // namespace game

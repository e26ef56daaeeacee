#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Money piles, the money pool and the flying money.
void RegisterProgressionComponents(eng::ComponentRegistry& registry);

}  // namespace game

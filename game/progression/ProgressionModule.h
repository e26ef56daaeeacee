#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Money piles, the money pool, the flying money and the price pads.
void RegisterProgressionComponents(eng::ComponentRegistry& registry);

}  // namespace game

#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The first-play walk-through.
void RegisterFirstPlayComponents(eng::ComponentRegistry& registry);

}  // namespace game

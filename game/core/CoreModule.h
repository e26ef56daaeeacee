#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Start-up and the managers of the game frame.
void RegisterCoreComponents(eng::ComponentRegistry& registry);

}  // namespace game

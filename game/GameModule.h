#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Every component type a park level can name: the engine's and the game's.
void RegisterAllComponents(eng::ComponentRegistry& registry);

}  // namespace game

#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// Scene dressing and tools: the navigation rebuild manager and the park's decorations.
void RegisterSceneryComponents(eng::ComponentRegistry& registry);

}  // namespace game

#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The supply shelf, hired workers and their manager, the food stands and the toilet.
void RegisterServiceComponents(eng::ComponentRegistry& registry);

}  // namespace game

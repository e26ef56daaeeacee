#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The tutorial camera tour and the compass reminder of what is for sale.
void RegisterGuidanceComponents(eng::ComponentRegistry& registry);

}  // namespace game

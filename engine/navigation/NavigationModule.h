#pragma once

namespace eng {

class ComponentRegistry;

// Level-data types of the navigation module: "NavSurface", "NavAgent", "NavModifier".
void RegisterNavigationComponents(ComponentRegistry& registry);

}  // namespace eng

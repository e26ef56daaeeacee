/*
 * Declares the function that adds the path components to a registry.
 */
#pragma once

namespace eng {

class ComponentRegistry;

void RegisterPathComponents(ComponentRegistry& registry);

}  // namespace eng

#pragma once

namespace eng {

class ComponentRegistry;

// RenderShape (also as the object key "render"), SharedMaterial, Environment, and the
// character and animal looks.
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace eng

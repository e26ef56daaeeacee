#pragma once

namespace eng {

class ComponentRegistry;

// RenderShape (also as the object key "render"), SharedMaterial and Environment.
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace eng

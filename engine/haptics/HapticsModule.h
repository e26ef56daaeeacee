#pragma once

namespace eng {

class ComponentRegistry;

// HapticController.
void RegisterHapticsComponents(ComponentRegistry& registry);

}  // namespace eng

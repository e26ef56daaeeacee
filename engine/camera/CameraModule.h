#pragma once

namespace eng {

class ComponentRegistry;

// Camera, VirtualCamera and CameraBrain.
void RegisterCameraComponents(ComponentRegistry& registry);

}  // namespace eng

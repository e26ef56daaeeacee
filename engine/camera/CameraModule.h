#pragma once

namespace eng {

class ComponentRegistry;

// Camera, VirtualCamera, CameraBrain and CameraFraming.
void RegisterCameraComponents(ComponentRegistry& registry);

}  // namespace eng

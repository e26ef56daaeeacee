/*
 * Ties the camera component types to the names that level files and saves find them by.
 */
#include "engine/camera/CameraModule.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraFraming.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/ComponentRegistry.h"

namespace eng {

// Call once per registry: adding the same name or type again throws std::logic_error.
void RegisterCameraComponents(ComponentRegistry& registry) {
    registry.Add<Camera>("Camera");
    registry.Add<VirtualCamera>("VirtualCamera");
    registry.Add<CameraBrain>("CameraBrain");
    registry.Add<CameraFraming>("CameraFraming");
}

}  // namespace eng

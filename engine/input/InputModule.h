#pragma once

namespace eng {

class ComponentRegistry;

// Joystick. (InputSystem is a runtime service, made on first use.)
void RegisterInputComponents(ComponentRegistry& registry);

}  // namespace eng

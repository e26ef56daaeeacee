/*
 * Makes Joystick available to the component registry under the name "Joystick".
 */
#include "engine/input/InputModule.h"

#include "engine/input/Joystick.h"
#include "engine/core/ComponentRegistry.h"

namespace eng {

void RegisterInputComponents(ComponentRegistry& registry) { registry.Add<Joystick>("Joystick"); }

}  // namespace eng

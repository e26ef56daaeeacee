/*
 * Makes HapticController available to the component registry under the name "HapticController".
 */
#include "engine/haptics/HapticsModule.h"

#include "engine/haptics/Haptics.h"
#include "engine/core/ComponentRegistry.h"

namespace eng {

void RegisterHapticsComponents(ComponentRegistry& registry) { registry.Add<HapticController>("HapticController"); }

}  // namespace eng

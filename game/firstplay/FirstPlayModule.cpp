#include "game/firstplay/FirstPlayModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/firstplay/FirstTutorial.h"

namespace game {

void RegisterFirstPlayComponents(eng::ComponentRegistry& registry) { registry.Add<FirstTutorial>("FirstTutorial"); }

}  // namespace game

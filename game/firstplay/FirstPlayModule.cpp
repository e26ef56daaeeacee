/*
 * Registers the first-play walk-through together with the component that upgrades old saves, each
 * under its class name.
 */
#include "game/firstplay/FirstPlayModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/firstplay/OldSaveUpgrade.h"

namespace game {

void RegisterFirstPlayComponents(eng::ComponentRegistry& registry) {
    registry.Add<FirstTutorial>("FirstTutorial");
    registry.Add<OldSaveUpgrade>("OldSaveUpgrade");
}

}  // namespace game

/*
 * Enters six core component types into the registry passed in, each paired with a string equal to
 * its class name. The calls do not build a component here; they only tie names to types.
 */
#include "game/core/CoreModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/core/Economy.h"
#include "game/core/GameManager.h"
#include "game/core/LeavePoint.h"
#include "game/core/Settings.h"
#include "game/core/UIManager.h"
#include "game/core/VaroInitializationManager.h"

namespace game {

void RegisterCoreComponents(eng::ComponentRegistry& registry) {
    registry.Add<VaroInitializationManager>("VaroInitializationManager");
    registry.Add<GameManager>("GameManager");
    registry.Add<Economy>("Economy");
    registry.Add<LeavePoint>("LeavePoint");
    registry.Add<UIManager>("UIManager");
    registry.Add<Settings>("Settings");
}

}  // namespace game

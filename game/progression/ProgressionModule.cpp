/*
 * Registers the progression components with the engine's registry, each under a name equal to its
 * class name. A component added to this list needs its header included above as well as its own
 * Add call.
 */
#include "game/progression/ProgressionModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/progression/FollowingMoney.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/MoneyPoolManager.h"
#include "game/progression/MoneyToUI.h"
#include "game/progression/OpenArea.h"
#include "game/progression/OpenBumperCars.h"
#include "game/progression/OpenCleaner.h"
#include "game/progression/OpenEmployee.h"
#include "game/progression/OpenFirstUpgradeSeat.h"
#include "game/progression/OpenFoodStand.h"
#include "game/progression/OpenHost.h"
#include "game/progression/OpenToilet.h"
#include "game/progression/OpenUnlock.h"
#include "game/progression/OpenUpgradeSeat.h"

namespace game {

void RegisterProgressionComponents(eng::ComponentRegistry& registry) {
    // The name is a separate string from the type, so renaming a class leaves the registered name
    // unchanged until the string is edited too.
    registry.Add<MoneyBlock>("MoneyBlock");
    registry.Add<MoneyPoolManager>("MoneyPoolManager");
    registry.Add<FollowingMoney>("FollowingMoney");
    registry.Add<MoneyToUI>("MoneyToUI");
    // The base is registered beside classes derived from it, such as OpenUnlock and
    // OpenUpgradeSeat, so it also serves as a component in its own right.
    registry.Add<OpenArea>("OpenArea");
    registry.Add<OpenBumperCars>("OpenBumperCars");
    registry.Add<OpenCleaner>("OpenCleaner");
    registry.Add<OpenEmployee>("OpenEmployee");
    registry.Add<OpenFirstUpgradeSeat>("OpenFirstUpgradeSeat");
    registry.Add<OpenFoodStand>("OpenFoodStand");
    registry.Add<OpenHost>("OpenHost");
    registry.Add<OpenToilet>("OpenToilet");
    registry.Add<OpenUnlock>("OpenUnlock");
    registry.Add<OpenUpgradeSeat>("OpenUpgradeSeat");
}

}  // namespace game

/*
 * Enters the progression component types into the caller's registry, each under a text name, and
 * keeps no state of its own.
 */
#include "game/progression/ProgressionModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/progression/FollowingMoney.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/MoneyPoolManager.h"
#include "game/progression/MoneyToUI.h"
#include "game/progression/OpenArea.h"
#include "game/progression/PadKinds.h"

namespace game {

void RegisterProgressionComponents(eng::ComponentRegistry& registry) {
    // The name is a plain string the compiler never checks against the type: renaming a class
    // leaves its registered name unchanged, and a line copied without editing both halves still
    // compiles.
    registry.Add<MoneyBlock>("MoneyBlock");
    registry.Add<MoneyPoolManager>("MoneyPoolManager");
    registry.Add<FollowingMoney>("FollowingMoney");
    registry.Add<MoneyToUI>("MoneyToUI");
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

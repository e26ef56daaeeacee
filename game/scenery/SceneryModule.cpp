/*
 * Ties the scenery component types to the names the registry knows them by. The names are plain
 * strings, separate from the class names, so renaming a class does not change its registered name.
 */
#include "game/scenery/SceneryModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/scenery/AutoPathGenerator.h"
#include "game/scenery/AutoZigZagPathGenerator.h"
#include "game/scenery/FaderCamera.h"
#include "game/scenery/LookAtCamera.h"
#include "game/scenery/LookAtCameraUpdate.h"
#include "game/scenery/NavMeshManager.h"
#include "game/scenery/ObjectFader.h"
#include "game/scenery/Cleaner.h"
#include "game/scenery/Rabbit.h"

namespace game {

void RegisterSceneryComponents(eng::ComponentRegistry& registry) {
    registry.Add<NavMeshManager>("NavMeshManager");
    registry.Add<ObjectFader>("ObjectFader");
    registry.Add<FaderCamera>("FaderCamera");
    registry.Add<Rabbit>("Rabbit");
    registry.Add<Cleaner>("Cleaner");
    registry.Add<LookAtCamera>("LookAtCamera");
    registry.Add<LookAtCameraUpdate>("LookAtCameraUpdate");
    // PathGeneratorBase has no entry: its GeneratePath is pure virtual, so it cannot be
    // instantiated.
    registry.Add<AutoPathGenerator>("AutoPathGenerator");
    registry.Add<AutoZigZagPathGenerator>("AutoZigZagPathGenerator");
}

}  // namespace game

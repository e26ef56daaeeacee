#include "game/scenery/SceneryModule.h"

#include "engine/level/ComponentRegistry.h"
#include "game/scenery/AutoPathGenerator.h"
#include "game/scenery/AutoZigZagPathGenerator.h"
#include "game/scenery/NavMeshManager.h"

namespace game {

void RegisterSceneryComponents(eng::ComponentRegistry& registry) {
    registry.Add<NavMeshManager>("NavMeshManager");
    registry.Add<AutoPathGenerator>("AutoPathGenerator");
    registry.Add<AutoZigZagPathGenerator>("AutoZigZagPathGenerator");
}

}  // namespace game

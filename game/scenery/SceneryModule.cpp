#include "game/scenery/SceneryModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/scenery/NavMeshManager.h"

namespace game {

void RegisterSceneryComponents(eng::ComponentRegistry& registry) { registry.Add<NavMeshManager>("NavMeshManager"); }

}  // namespace game

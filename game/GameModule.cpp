#include "game/GameModule.h"

#include "engine/level/ComponentRegistry.h"
#include "game/core/CoreModule.h"

namespace game {

void RegisterAllComponents(eng::ComponentRegistry& registry) {
    RegisterCoreComponents(registry);
}

}  // namespace game

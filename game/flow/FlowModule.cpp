/*
 * Registers the reception desk, the customer dispatcher and the two repair types with the engine's
 * component registry, each under a string equal to its class name.
 */
#include "game/flow/FlowModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/Reception.h"
#include "game/progression/FixArea.h"
#include "game/progression/FixAreaManager.h"

namespace game {

void RegisterFlowComponents(eng::ComponentRegistry& registry) {
    registry.Add<Reception>("Reception");
    registry.Add<CustomerManager>("CustomerManager");
    registry.Add<FixArea>("FixArea");
    registry.Add<FixAreaManager>("FixAreaManager");
}

}  // namespace game

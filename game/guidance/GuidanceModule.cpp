/*
 * Makes the tutorial tour, the compass and its countdown known to the component registry under the
 * names given here.
 */
#include "game/guidance/GuidanceModule.h"

#include "engine/core/ComponentRegistry.h"
#include "game/guidance/Compass.h"
#include "game/guidance/CompassCountdown.h"
#include "game/guidance/TutorialManager.h"

namespace game {

void RegisterGuidanceComponents(eng::ComponentRegistry& registry) {
    registry.Add<TutorialManager>("TutorialManager");
    registry.Add<Compass>("Compass");
    registry.Add<CompassCountdown>("CompassCountdown");
}

}  // namespace game

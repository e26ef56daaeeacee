/*
 * Fills one registry with the component types of the engine and the game by calling each module's
 * registration function in turn. It keeps no state of its own, and a new module's components are
 * added by including its header and calling its function here.
 */
#include "game/GameModule.h"

#include "engine/camera/CameraModule.h"
#include "engine/haptics/HapticsModule.h"
#include "engine/input/InputModule.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/path/PathModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UIModule.h"
#include "engine/navigation/NavigationModule.h"
#include "engine/physics/PhysicsModule.h"
#include "game/characters/CharactersModule.h"
#include "game/core/AudioModule.h"
#include "game/core/CoreModule.h"
#include "game/firstplay/FirstPlayModule.h"
#include "game/flow/FlowModule.h"
#include "game/guidance/GuidanceModule.h"
#include "game/progression/ProgressionModule.h"
#include "game/rides/RidesModule.h"
#include "game/scenery/SceneryModule.h"
#include "game/services/ServicesModule.h"

namespace game {

void RegisterAllComponents(eng::ComponentRegistry& registry) {
    // Engine modules come first and need the eng:: prefix, as this function is in namespace game.
    eng::RegisterRenderComponents(registry);
    eng::RegisterUIComponents(registry);
    eng::RegisterCameraComponents(registry);
    eng::RegisterInputComponents(registry);
    eng::RegisterHapticsComponents(registry);
    eng::RegisterParticleComponents(registry);
    eng::RegisterPhysicsComponents(registry);
    eng::RegisterNavigationComponents(registry);
    eng::RegisterPathComponents(registry);
    // These calls are unqualified, and since the argument's type belongs to eng, lookup searches
    // that namespace too; the same name and signature in both would make a call ambiguous.
    RegisterAudioComponents(registry);
    RegisterCharacterComponents(registry);
    RegisterCoreComponents(registry);
    RegisterFlowComponents(registry);
    RegisterProgressionComponents(registry);
    RegisterGuidanceComponents(registry);
    RegisterRideComponents(registry);
    RegisterSceneryComponents(registry);
    RegisterServiceComponents(registry);
    RegisterFirstPlayComponents(registry);
}

}  // namespace game

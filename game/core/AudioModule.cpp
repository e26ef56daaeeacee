/*
 * Adds the engine's own sound components to the registry first, then the game's AudioManager under
 * its name.
 */
#include "game/core/AudioModule.h"

#include "engine/audio/AudioModule.h"
#include "engine/core/ComponentRegistry.h"
#include "game/core/AudioManager.h"

namespace game {

void RegisterAudioComponents(eng::ComponentRegistry& registry) {
    eng::RegisterSoundComponents(registry);
    registry.Add<AudioManager>("AudioManager");
}

}  // namespace game

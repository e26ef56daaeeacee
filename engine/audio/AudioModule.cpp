/*
 * Registers the sound component types under the names passed here, each spelled the same as its
 * class.
 */
#include "engine/audio/AudioModule.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"

namespace eng {

void RegisterSoundComponents(ComponentRegistry& registry) {
    registry.Add<AudioClip>("AudioClip");
    registry.Add<AudioSource>("AudioSource");
    registry.Add<AudioMixer>("AudioMixer");
}

}  // namespace eng

#pragma once

namespace eng {

class ComponentRegistry;

// AudioClip, AudioSource and AudioMixer. (The device is a runtime service: the app installs
// the SDL one; anything else gets the null device on first use.) Not
// "RegisterAudioComponents": the game's function of that name takes the same registry, and
// argument-dependent lookup would make calls from the game ambiguous.
void RegisterSoundComponents(ComponentRegistry& registry);

}  // namespace eng

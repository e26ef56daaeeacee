#pragma once

namespace eng {
class ComponentRegistry;
}

namespace game {

// The sound cues (and the engine's clips, sources and mixers they play through).
void RegisterAudioComponents(eng::ComponentRegistry& registry);

}  // namespace game

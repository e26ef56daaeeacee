#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace game::test {

using nlohmann::json;

// Ids the basic park objects take in test levels; tests use ids from 1000 up.
namespace ids {
inline constexpr int kMusicMixer = 1, kSoundsMixer = 2, kAudioManager = 3, kCanvas = 4, kMoneyText = 5,
                     kUIManager = 6, kHaptics = 7, kFirstCue = 20;
}

// One sound cue: a clip and a source routed to the sounds mixer.
inline json Cue(int id, const std::string& clip) {
    return {{"id", id},
            {"name", clip},
            {"components",
             {{{"type", "AudioClip"}, {"name", clip}, {"frequency", 660}, {"length", 0.1}},
              {{"type", "AudioSource"}, {"clip", "#" + std::to_string(id)}, {"output", "#" + std::to_string(ids::kSoundsMixer)}}}}};
}

// The managers most game behaviour reaches for: both mixers with every cue, the audio
// manager, the money counter on a screen canvas with its UI manager, and the haptics switch.
inline json BasicObjects() {
    using namespace ids;
    const char* cues[] = {"openSettings", "closeSettings", "toggleSettings", "getItem",
                          "giveItem",     "collectMoney",  "openArea",       "reception"};
    json objects = json::array();
    objects.push_back({{"id", kMusicMixer}, {"name", "MusicMixer"}, {"components", {{{"type", "AudioMixer"}}}}});
    objects.push_back({{"id", kSoundsMixer}, {"name", "SoundsMixer"}, {"components", {{{"type", "AudioMixer"}}}}});
    json manager = {{"type", "AudioManager"},
                    {"musicMixer", "#" + std::to_string(kMusicMixer)},
                    {"soundsMixer", "#" + std::to_string(kSoundsMixer)}};
    for (int i = 0; i < 8; ++i) {
        objects.push_back(Cue(kFirstCue + i, cues[i]));
        manager[std::string(cues[i]) + "Audio"] = "#" + std::to_string(kFirstCue + i);
    }
    objects.push_back({{"id", kAudioManager}, {"name", "AudioManager"}, {"components", json::array({manager})}});
    objects.push_back({{"id", kCanvas},
                       {"name", "HUD"},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children", {{{"id", kMoneyText}, {"name", "MoneyText"}, {"components", {{{"type", "UIText"}}}}}}}});
    objects.push_back({{"id", kUIManager},
                       {"name", "UIManager"},
                       {"components", {{{"type", "UIManager"}, {"moneyText", "#" + std::to_string(kMoneyText)}}}}});
    objects.push_back({{"id", kHaptics}, {"name", "Haptics"}, {"components", {{{"type", "HapticController"}}}}});
    return objects;
}

// A level of the basic objects followed by `extra` objects.
inline json LevelWith(const std::vector<json>& extra, const std::string& scene = "Test") {
    json objects = BasicObjects();
    for (const auto& o : extra) objects.push_back(o);
    return {{"format", 1}, {"scene", scene}, {"objects", objects}};
}

}  // namespace game::test

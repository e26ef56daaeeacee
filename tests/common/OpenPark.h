#pragma once

#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/progression/OpenArea.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace game::test {

// Every kind of price pad a level can place. PadIds is checked against the pads the loader
// builds from the shipped park, so a kind missing here fails that check.
inline const std::set<std::string>& PadKinds() {
    static const std::set<std::string> kinds = {"OpenArea",      "OpenUnlock", "OpenHost",        "OpenToilet",
                                                "OpenFoodStand", "OpenCleaner", "OpenEmployee",   "OpenUpgradeSeat",
                                                "OpenFirstUpgradeSeat",         "OpenBumperCars"};
    return kinds;
}

inline void CollectPadIds(const nlohmann::json& objects, const std::string& kind, std::vector<int>& ids) {
    for (const auto& o : objects) {
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            const std::string type = c.value("type", "");
            if (kind.empty() ? PadKinds().count(type) != 0 : type == kind) ids.push_back(o.at("id").get<int>());
        }
        if (o.contains("children")) CollectPadIds(o["children"], kind, ids);
    }
}

// The ids of a level's price pads, or of its pads of one kind, in level order (pads are
// written out, not template copies).
inline std::vector<int> PadIds(const nlohmann::json& level, const std::string& kind = {}) {
    std::vector<int> ids;
    CollectPadIds(level.at("objects"), kind, ids);
    return ids;
}

inline nlohmann::json ReadLevel(const std::string& levelFile) {
    std::ifstream in(levelFile);
    if (!in) throw std::runtime_error(levelFile + ": cannot read the level");
    return nlohmann::json::parse(in);
}

// What a save holds once its player has bought every pad of the level: each pad's remaining
// price 0 and its camera visit done, and both purchases the first-play walk-through waits
// for. A park loaded on it starts with everything open, through each pad's own restore.
// Pads in `except` stay as the level has them.
inline void OpenEveryPad(eng::KeyValueStore& store, const nlohmann::json& level, const std::set<int>& except = {}) {
    eng::AtomicGroup group(store);
    for (int id : PadIds(level)) {
        if (except.count(id)) continue;
        store.SetInt(std::to_string(id), 0);
        store.SetInt(std::to_string(id) + OpenArea::kTutorialSuffix, 1);
    }
    store.SetInt(FirstTutorial::kHostTutorialKey, 1);
    store.SetInt(FirstTutorial::kFoodStandTutorialKey, 1);
}

inline void OpenEveryPad(eng::KeyValueStore& store, const std::string& levelFile, const std::set<int>& except = {}) {
    OpenEveryPad(store, ReadLevel(levelFile), except);
}

// The same, written into the save file a game is then started on.
inline void OpenEveryPadInSave(const std::string& savePath, const std::string& levelFile, const std::set<int>& except = {}) {
    eng::Log log;
    eng::SqliteStore store(savePath, log);
    OpenEveryPad(store, levelFile, except);
}

}  // namespace game::test

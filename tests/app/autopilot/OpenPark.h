#pragma once

#include "engine/core/KeyValueStore.h"
#include "engine/core/Runtime.h"
#include "game/progression/OpenArea.h"

#include <string>

namespace app::test {

// Writes into the save what a player who has bought everything has there: every pad paid
// (and shown once), the first-play walk-through past both of its purchases. Call after the
// park has loaded and before its first frame: the pads read the save when they start, so the
// whole park is in place from the start, as it is for that player.
inline void SaveAParkWithEveryPadBought(eng::Runtime& runtime) {
    eng::KeyValueStore& store = runtime.store();
    for (const game::OpenArea* pad : runtime.scene().FindAll<game::OpenArea>(true)) {
        const std::string key = std::to_string(pad->object().id());
        store.SetInt(key, 0);
        store.SetInt(key + game::OpenArea::kTutorialSuffix, 1);
    }
    store.SetInt("HostTutorial", 1);
    store.SetInt("FoodStandTutorial", 1);
}

}  // namespace app::test

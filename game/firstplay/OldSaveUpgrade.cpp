/*
 * Marks the listed pads as bought in a save that holds money but no pad key. OnCreate asks
 * IsFromBeforePads, then writes the pad keys and the walk-through's key as one group. Those writes
 * make the same test fail on the next start, so a save is upgraded once; this needs a list that is
 * not empty, which Validate requires.
 */
#include "game/firstplay/OldSaveUpgrade.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/characters/Player.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"

#include <set>
#include <string>

namespace game {

void OldSaveUpgrade::Fields(eng::FieldBinder& b) { b.Field("paidPads", paidPads); }

void OldSaveUpgrade::Validate(eng::LevelCheck& check) const {
    check.Require(!paidPads.empty(), "paidPads", "at least one price pad that old saves count as paid");
    std::set<const OpenArea*> seen;
    for (std::size_t i = 0; i < paidPads.size(); ++i) {
        const std::string field = "paidPads/" + std::to_string(i);
        check.Require(static_cast<bool>(paidPads[i]), field, "a price pad");
        // A pad listed at 0 and again at 2 passes the first time and is reported as paidPads/2.
        check.Require(seen.insert(paidPads[i].get()).second, field, "each pad once");
    }
    // The upgrade runs as the level is created; an object switched off then never gets to run it.
    for (const eng::SceneObject* o = &object(); o; o = o->parent())
        check.Require(o->activeSelf(), "", "an object that is active in the level (the upgrade runs while it loads)");
}

bool OldSaveUpgrade::IsFromBeforePads(eng::KeyValueStore& store) const {
    const eng::Scene& scene = runtime().scene();
    bool earned = store.HasKey(Player::kMoneyKey);
    for (const MoneyBlock* pile : scene.FindAll<MoneyBlock>(true))
        earned = earned || store.HasKey(std::to_string(pile->object().id()));
    if (!earned) return false;
    // One key on a single pad rules the save out. A pad with id 42 is looked up under both 42 and
    // 42_tutorial.
    for (const OpenArea* pad : scene.FindAll<OpenArea>(true)) {
        const std::string key = std::to_string(pad->object().id());
        if (store.HasKey(key) || store.HasKey(key + OpenArea::kTutorialSuffix)) return false;
    }
    return true;
}

void OldSaveUpgrade::OnCreate() {
    eng::KeyValueStore& store = runtime().store();
    if (!IsFromBeforePads(store)) return;
    // One write: a save cut off halfway would hold some pads and so never be upgraded again.
    eng::AtomicGroup group(store);
    for (const eng::Ref<OpenArea>& pad : paidPads) {
        const std::string key = std::to_string(pad->object().id());
        store.SetInt(key, 0);
        store.SetInt(key + OpenArea::kTutorialSuffix, 1);
    }
    // With this set, FirstTutorial skips its arrows and switches the seat upgrade's pad on.
    store.SetInt(FirstTutorial::kHostTutorialKey, 1);
}

}  // namespace game

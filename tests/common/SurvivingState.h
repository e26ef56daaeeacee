#pragma once

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleEffect.h"
#include "game/characters/Customer.h"
#include "game/characters/HumanItem.h"
#include "game/characters/StackItem.h"
#include "game/core/Settings.h"
#include "game/firstplay/FirstTutorial.h"
#include "game/flow/Reception.h"
#include "game/progression/FixArea.h"
#include "game/progression/FollowingMoney.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "game/rides/HorrorTrainCarriage.h"
#include "game/rides/RideCycle.h"
#include "game/rides/RideSeat.h"
#include "game/services/FoodStand.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace game::test {

// What a restart must bring back of a park: the level's own objects that are on, the ride
// seats unlocked and the pads opened. The save holds only money, pads and the walk-through's
// two purchases, so whatever a restart may rightly start afresh stays out: visitors and what
// they carry, money pieces, stand stock and shelf boxes, boarding and repair rings, breakdown
// signs, effects, cameras, the walk-through's arrows and the settings panel.
struct SurvivingState {
    std::set<int> activeObjects;
    std::set<int> unlockedSeats;
    std::set<int> openPads;
    bool operator==(const SurvivingState&) const = default;
};

// The highest id among the level's own objects: call it right after the level loads, before
// anything is made at run time (run-time objects take ids above every level id).
inline int LevelIdLimit(const eng::Scene& scene) {
    int limit = 0;
    for (const eng::SceneObject* o : scene.objects()) limit = std::max(limit, o->id());
    return limit;
}

namespace detail {
inline void AddPassing(std::set<const eng::SceneObject*>& out, const eng::Ref<eng::SceneObject>& o) {
    if (o) out.insert(o.get());
}

// The objects whose being on or off is a moment of play, not a state of the park.
inline std::set<const eng::SceneObject*> PassingObjects(const eng::Scene& scene) {
    std::set<const eng::SceneObject*> out;
    auto add = [&](const eng::Ref<eng::SceneObject>& o) { AddPassing(out, o); };
    auto each = [&](auto* component) { out.insert(&component->object()); };
    for (auto* c : scene.FindAll<Customer>(true)) each(c);
    for (auto* c : scene.FindAll<HumanItem>(true)) each(c);
    for (auto* c : scene.FindAll<StackItem>(true)) each(c);
    for (auto* c : scene.FindAll<FollowingMoney>(true)) each(c);
    for (auto* c : scene.FindAll<eng::ParticleEffect>(true)) each(c);
    for (auto* c : scene.FindAll<eng::VirtualCamera>(true)) each(c);
    for (auto* pile : scene.FindAll<MoneyBlock>(true))
        for (const auto& m : pile->moneys) add(m);
    for (auto* stand : scene.FindAll<FoodStand>(true))
        for (const auto& unit : stand->loadBarObjects) add(unit);
    for (auto* ride : scene.FindAll<RideCycle>(true)) {
        add(ride->fillImageCanvas);
        add(ride->unFixObject);
    }
    for (auto* desk : scene.FindAll<Reception>(true)) add(desk->fillImageCanvas);
    for (auto* zone : scene.FindAll<FixArea>(true)) add(zone->fillImageCanvas);
    for (auto* carriage : scene.FindAll<HorrorTrainCarriage>(true)) add(carriage->particle);
    for (auto* walk : scene.FindAll<FirstTutorial>(true)) {
        add(walk->hostArrow);
        add(walk->carouselHostArrow);
    }
    for (auto* settings : scene.FindAll<Settings>(true)) add(settings->settingsPanel);
    return out;
}

inline bool UnderAny(const eng::SceneObject* o, const std::set<const eng::SceneObject*>& roots) {
    for (; o; o = o->parent())
        if (roots.count(o)) return true;
    return false;
}
}  // namespace detail

inline SurvivingState CaptureSurvivingState(eng::Runtime& runtime, int levelIdLimit) {
    const eng::Scene& scene = runtime.scene();
    const std::set<const eng::SceneObject*> passing = detail::PassingObjects(scene);
    SurvivingState s;
    for (const eng::SceneObject* o : scene.objects())
        if (o->id() <= levelIdLimit && o->activeInScene() && !detail::UnderAny(o, passing)) s.activeObjects.insert(o->id());
    for (const RideSeat* seat : scene.FindAll<RideSeat>(true))
        if (seat->object().activeSelf()) s.unlockedSeats.insert(seat->object().id());
    // A pad that never started (still switched off in the level) has not been bought either.
    for (const OpenArea* pad : scene.FindAll<OpenArea>(true))
        if (pad->Started() && pad->currentPrice == 0) s.openPads.insert(pad->object().id());
    return s;
}

// What differs between two states, by id and name as `scene` knows them; empty when equal.
inline std::string SurvivingStateDiff(const SurvivingState& before, const SurvivingState& after, const eng::Scene& scene) {
    std::ostringstream out;
    auto side = [&](const char* what, const std::set<int>& a, const std::set<int>& b) {
        std::set<int> only;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(only, only.end()));
        if (only.empty()) return;
        out << what << ":";
        for (int id : only) {
            const eng::SceneObject* o = scene.FindById(id);
            out << ' ' << id << '(' << (o ? o->name() : "?") << ')';
        }
        out << '\n';
    };
    side("on only before", before.activeObjects, after.activeObjects);
    side("on only after", after.activeObjects, before.activeObjects);
    side("seats only before", before.unlockedSeats, after.unlockedSeats);
    side("seats only after", after.unlockedSeats, before.unlockedSeats);
    side("pads open only before", before.openPads, after.openPads);
    side("pads open only after", after.openPads, before.openPads);
    return out.str();
}

}  // namespace game::test

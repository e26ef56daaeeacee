/*
 * Opens the arena in one of two ways. After a purchase the cars are detached and frozen before the
 * arena's rise begins; its completion callback reattaches them, restores their bodies and then
 * rebuilds navigation. A restored save has no rise, so the cars never leave the arena. Both ways
 * switch openObjects on before closeObjects off.
 */
#include "game/progression/OpenBumperCars.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "game/progression/detail/Reveal.h"

#include <memory>

namespace game {

void OpenBumperCars::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("unlockObject", unlockObject);
    b.Field("bumperCars", bumperCars);
    b.Field("openObjects", openObjects);
    b.Field("closeObjects", closeObjects);
}

void OpenBumperCars::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireRises(check, unlockObject, "unlockObject", "the arena the pad opens");
    reveal::RequireAllSet(check, bumperCars, "bumperCars");
    reveal::RequireAllSet(check, openObjects, "openObjects");
    reveal::RequireAllSet(check, closeObjects, "closeObjects");
}

namespace {
// A car taken out from under the arena while it rises, and whether its body was kinematic.
struct HeldCar {
    eng::Ref<eng::SceneObject> car;
    bool wasKinematic = false;
};
}  // namespace

void OpenBumperCars::OnOpen() {
    eng::Runtime& rt = runtime();
    // The callback's copy of this pointer keeps the list alive after OnOpen returns.
    auto held = std::make_shared<std::vector<HeldCar>>();
    for (const auto& car : bumperCars) {
        if (!car) continue;
        HeldCar h{car};
        car->transform().SetParent(nullptr, true);
        if (auto* body = car->GetComponent<eng::RigidBody>()) {
            // Remembered per car, so one that was kinematic before the purchase is still kinematic
            // after it.
            h.wasKinematic = body->isKinematic;
            body->isKinematic = true;
        }
        held->push_back(h);
    }
    eng::Ref<eng::SceneObject> arena = unlockObject;
    reveal::Rise(*unlockObject).OnComplete([&rt, arena, held] {
        for (const HeldCar& h : *held) {
            // Checked again because a car may be gone by the end of the rise; navigation is
            // rebuilt either way.
            if (!h.car || !arena) continue;
            h.car->transform().SetParent(&arena->transform(), true);
            if (auto* body = h.car->GetComponent<eng::RigidBody>()) body->isKinematic = h.wasKinematic;
        }
        reveal::RebuildNavigation(rt);
    });
    reveal::ShowOnTour(rt, *unlockObject);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

// Requests no navigation rebuild, because OpenArea::LoadSave starts one through NavMeshManager
// after this returns.
void OpenBumperCars::OnOpenLoad() {
    OpenArea::SwitchOn(*unlockObject);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

}  // namespace game

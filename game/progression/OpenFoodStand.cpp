/*
 * Shows the stand with a rise after payment, or at once when a save is restored, then switches
 * openObjects on and closeObjects off.
 */
#include "game/progression/OpenFoodStand.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenFoodStand::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("foodStand", foodStand);
    b.Field("openObjects", openObjects);
    b.Field("closeObjects", closeObjects);
}

void OpenFoodStand::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireRises(check, foodStand, "foodStand", "the stand the pad opens");
    reveal::RequireAllSet(check, openObjects, "openObjects");
    reveal::RequireAllSet(check, closeObjects, "closeObjects");
}

void OpenFoodStand::OnOpen() {
    eng::Runtime& rt = runtime();
    // Captures the runtime rather than this pad, so the callback needs nothing from the pad once
    // the rise ends. The tour and the lists below do not wait for it.
    reveal::Rise(*foodStand).OnComplete([&rt] { reveal::RebuildNavigation(rt); });
    reveal::ShowOnTour(rt, *foodStand);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

void OpenFoodStand::OnOpenLoad() {
    OpenArea::SwitchOn(*foodStand);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

}  // namespace game

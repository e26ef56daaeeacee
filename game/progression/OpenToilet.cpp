/*
 * Pops the toilet in after payment and rebuilds navigation when the pop completes, or switches it
 * on directly when a save is restored.
 */
#include "game/progression/OpenToilet.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenToilet::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("toilet", toilet);
    b.Field("openObjects", openObjects);
}

void OpenToilet::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireSet(check, static_cast<bool>(toilet), "toilet", "the toilet the pad opens");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

void OpenToilet::OnOpen() {
    eng::Runtime& rt = runtime();
    reveal::Pop(*toilet).OnComplete([&rt] { reveal::RebuildNavigation(rt); });
    reveal::ShowOnTour(rt, *toilet);
    reveal::SwitchOn(openObjects);
}

// Needs no rebuild callback: OpenArea::LoadSave starts the navigation build after this returns,
// with the toilet already switched on.
void OpenToilet::OnOpenLoad() {
    OpenArea::SwitchOn(*toilet);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

/*
 * Brings in the cleaner with a pop after payment, or switches it on directly when a save is
 * restored; openObjects follow in both cases.
 */
#include "game/progression/OpenCleaner.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenCleaner::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("cleaner", cleaner);
    b.Field("openObjects", openObjects);
}

void OpenCleaner::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    // Both openings dereference cleaner without a null check, so it has to be set in the level.
    reveal::RequireSet(check, static_cast<bool>(cleaner), "cleaner", "the cleaner the pad hires");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

void OpenCleaner::OnOpen() {
    reveal::Pop(*cleaner);
    reveal::SwitchOn(openObjects);
}

void OpenCleaner::OnOpenLoad() {
    OpenArea::SwitchOn(*cleaner);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

/*
 * Brings in the host with a pop and a tour stop after payment, or switches it on directly when a
 * save is restored; openObjects follow in both cases.
 */
#include "game/progression/OpenHost.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenHost::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("host", host);
    b.Field("openObjects", openObjects);
}

void OpenHost::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireSet(check, static_cast<bool>(host), "host", "the host the pad hires");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

void OpenHost::OnOpen() {
    reveal::Pop(*host);
    reveal::ShowOnTour(runtime(), *host);
    reveal::SwitchOn(openObjects);
}

// Leaves the tour out, so a restart does not show an already hired host again.
void OpenHost::OnOpenLoad() {
    OpenArea::SwitchOn(*host);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

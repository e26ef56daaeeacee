/*
 * Switches the worker on without any animation, on purchase and on restore alike, then switches on
 * openObjects.
 */
#include "game/progression/OpenEmployee.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenEmployee::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("employee", employee);
    b.Field("openObjects", openObjects);
}

void OpenEmployee::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireSet(check, static_cast<bool>(employee), "employee", "the worker the pad hires");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

void OpenEmployee::OnOpen() {
    // SetActive alone would leave a price pad on this object to start at its first frame, while
    // OpenArea::SwitchOn starts it at once.
    employee->SetActive(true);
    reveal::SwitchOn(openObjects);
}

void OpenEmployee::OnOpenLoad() {
    OpenArea::SwitchOn(*employee);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

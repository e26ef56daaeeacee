/*
 * Shows the bought seat, switches on its extra objects and brings up the next pad of the chain.
 * OnOpen does this with a pop and a delay, while OnOpenLoad goes straight to the same end state.
 * Both dereference the seat, which Validate requires to be set.
 */
#include "game/progression/OpenUpgradeSeat.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenUpgradeSeat::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("seat", seat);
    b.Field("scaleSeat", scaleSeat);
    b.Field("nextUpgradeSeat", nextUpgradeSeat);
    b.Field("openObjects", openObjects);
}

void OpenUpgradeSeat::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireSet(check, static_cast<bool>(seat), "seat", "the seat the pad opens");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

void OpenUpgradeSeat::OnOpen() {
    // Pop also switches the seat on, so both branches leave it active.
    if (scaleSeat)
        reveal::Pop(*seat);
    else
        seat->SetActive(true);
    if (nextUpgradeSeat) SwitchOnAfter(kNextSeatDelay, nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
}

void OpenUpgradeSeat::OnOpenLoad() {
    OpenArea::SwitchOn(*seat);
    if (nextUpgradeSeat) OpenArea::SwitchOn(*nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

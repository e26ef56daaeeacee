#include "game/progression/OpenUnlock.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenUnlock::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("unlockObject", unlockObject);
    b.Field("showCamera", showCamera);
    b.Field("openObjects", openObjects);
    b.Field("closeObjects", closeObjects);
}

void OpenUnlock::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireRises(check, unlockObject, "unlockObject", "the object the pad opens");
    reveal::RequireAllSet(check, openObjects, "openObjects");
    reveal::RequireAllSet(check, closeObjects, "closeObjects");
}

void OpenUnlock::OnOpen() {
    eng::Runtime& rt = runtime();
    reveal::Rise(*unlockObject).OnComplete([&rt] { reveal::RebuildNavigation(rt); });
    if (!showCamera) {
        reveal::ShowOnTour(rt, *unlockObject);
        reveal::SwitchOn(openObjects);
    } else {
        // The pad is off by now, but its delayed calls still run; the player keeps control
        // while this camera holds the view (only the tutorial tour takes it away).
        showCamera->SetActive(true);
        Delay(
            kShowCameraTime,
            [this] {
                if (showCamera) showCamera->SetActive(false);
                reveal::SwitchOn(openObjects);
            },
            true);
    }
    reveal::SwitchOff(closeObjects);
}

void OpenUnlock::OnOpenLoad() {
    OpenArea::SwitchOn(*unlockObject);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

}  // namespace game

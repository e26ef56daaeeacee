/*
 * Carries out what a pad's shape describes, both for a purchase and for a restore at start. Field
 * binding and level checks read the same shape, so a list the kind lacks is neither bound nor
 * checked. Kinds vary the opening through the hooks that OnOpen calls, while a restore skips hooks
 * and tweens alike.
 */
#include "game/progression/PadKind.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Tweens.h"

namespace game {

void PadKind::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field(shape_.thingField, thing);
    OwnFields(b);
    if (shape_.does & kChain) b.Field("nextUpgradeSeat", nextUpgradeSeat);
    b.Field("openObjects", openObjects);
    if (shape_.does & kCloseObjects) b.Field("closeObjects", closeObjects);
}

void PadKind::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    if (shape_.appearance == Appearance::Rise)
        reveal::RequireRises(check, thing, shape_.thingField, shape_.thingWhat);
    else
        reveal::RequireSet(check, static_cast<bool>(thing), shape_.thingField, shape_.thingWhat);
    ValidateOwn(check);
    reveal::RequireAllSet(check, openObjects, "openObjects");
    if (shape_.does & kCloseObjects) reveal::RequireAllSet(check, closeObjects, "closeObjects");
}

void PadKind::OnOpen() {
    eng::Runtime& rt = runtime();
    // Must precede the switch: the bumper cars have to leave the arena before Rise flattens it.
    std::function<void()> whenShown = BeforeShowing();
    const bool rebuild = (shape_.does & kRebuildWhenShown) != 0;
    eng::Tween growth;
    switch (AppearanceNow()) {
        case Appearance::Rise: growth = reveal::Rise(*thing); break;
        case Appearance::Pop: growth = reveal::Pop(*thing); break;
        case Appearance::Plain: thing->SetActive(true); break;
    }
    if (whenShown || rebuild)
        growth.OnComplete([&rt, whenShown, rebuild] {
            // The hook goes first, so the cars are back under the arena when the mesh is rebuilt.
            if (whenShown) whenShown();
            if (rebuild) reveal::RebuildNavigation(rt);
        });
    // Doesn't wait for the growth: a 5 s chain delay counts from the purchase.
    Present();
    if (shape_.does & kCloseObjects) reveal::SwitchOff(closeObjects);
}

void PadKind::Present() {
    if (shape_.does & kTour) reveal::ShowOnTour(runtime(), *thing);
    if ((shape_.does & kChain) && nextUpgradeSeat) SwitchOnAfter(shape_.chainDelay, nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
}

void PadKind::OnOpenLoad() {
    OpenArea::SwitchOn(*thing);
    // Needs no flag test, since a kind without kChain never binds this field.
    if (nextUpgradeSeat) OpenArea::SwitchOn(*nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
    reveal::SwitchOff(closeObjects);
}

}  // namespace game

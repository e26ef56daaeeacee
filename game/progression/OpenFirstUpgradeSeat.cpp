#include "game/progression/OpenFirstUpgradeSeat.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "engine/particles/ParticleEffect.h"
#include "game/progression/detail/Reveal.h"

namespace game {

void OpenFirstUpgradeSeat::Fields(eng::FieldBinder& b) {
    OpenArea::Fields(b);
    b.Field("seat", seat);
    b.Field("scaleCamera", scaleCamera);
    b.Field("seatParticle", seatParticle);
    b.Field("nextUpgradeSeat", nextUpgradeSeat);
    b.Field("openObjects", openObjects);
}

void OpenFirstUpgradeSeat::Validate(eng::LevelCheck& check) const {
    OpenArea::Validate(check);
    reveal::RequireRises(check, seat, "seat", "the seat the pad opens");
    reveal::RequireSet(check, static_cast<bool>(scaleCamera), "scaleCamera", "the virtual camera framing the seat");
    reveal::RequireSet(check, static_cast<bool>(seatParticle), "seatParticle", "the seat's burst effect");
    reveal::RequireAllSet(check, openObjects, "openObjects");
}

// Every stage is a real-time delay or a tween callback owned by this pad: the pad is off by
// now, and a routine on it would never run. The player keeps control throughout.
void OpenFirstUpgradeSeat::OnOpen() {
    scaleCamera->SetActive(true);
    Delay(kGrowDelay, [this] { GrowSeat(); }, true);
}

void OpenFirstUpgradeSeat::GrowSeat() {
    // A seat taken out of the level meanwhile has nothing to show: the view comes back at
    // once rather than staying on the empty spot for good, and the rest of the opening holds.
    if (!seat) {
        ReturnView();
        return;
    }
    eng::Ref<OpenFirstUpgradeSeat> self = RefAs<OpenFirstUpgradeSeat>();
    // The growth is even, unlike the other reveals: the camera watches it from close by.
    reveal::Rise(*seat, eng::Ease::Linear).OnComplete([self] {
        if (!self) return;
        if (self->seatParticle) self->seatParticle->Play();
        self->Delay(kHoldAfterBurst, [raw = self.get()] { raw->ReturnView(); }, true);
    });
}

void OpenFirstUpgradeSeat::ReturnView() {
    if (scaleCamera) scaleCamera->SetActive(false);
    if (nextUpgradeSeat) SwitchOnAfter(kNextSeatDelay, nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
}

void OpenFirstUpgradeSeat::OnOpenLoad() {
    OpenArea::SwitchOn(*seat);
    if (nextUpgradeSeat) OpenArea::SwitchOn(*nextUpgradeSeat);
    reveal::SwitchOn(openObjects);
}

}  // namespace game

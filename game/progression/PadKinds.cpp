#include "game/progression/PadKinds.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/level/LevelError.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/physics/RigidBody.h"

#include <memory>

namespace game {

void OpenUnlock::OwnFields(eng::FieldBinder& b) { b.Field("showCamera", showCamera); }

void OpenUnlock::Present() {
    if (!showCamera) {
        PadKind::Present();
        return;
    }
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

void OpenBumperCars::OwnFields(eng::FieldBinder& b) { b.Field("bumperCars", bumperCars); }

void OpenBumperCars::ValidateOwn(eng::LevelCheck& check) const { reveal::RequireAllSet(check, bumperCars, "bumperCars"); }

namespace {
// A car taken out from under the arena while it rises, and whether its body was kinematic.
struct HeldCar {
    eng::Ref<eng::SceneObject> car;
    bool wasKinematic = false;
};
}  // namespace

std::function<void()> OpenBumperCars::BeforeShowing() {
    auto held = std::make_shared<std::vector<HeldCar>>();
    for (const auto& car : bumperCars) {
        if (!car) continue;
        HeldCar h{car};
        car->transform().SetParent(nullptr, true);
        if (auto* body = car->GetComponent<eng::RigidBody>()) {
            h.wasKinematic = body->isKinematic;
            body->isKinematic = true;
        }
        held->push_back(h);
    }
    eng::Ref<eng::SceneObject> arena = thing;
    return [arena, held] {
        for (const HeldCar& h : *held) {
            if (!h.car || !arena) continue;
            h.car->transform().SetParent(&arena->transform(), true);
            if (auto* body = h.car->GetComponent<eng::RigidBody>()) body->isKinematic = h.wasKinematic;
        }
    };
}

void OpenFirstUpgradeSeat::OwnFields(eng::FieldBinder& b) {
    b.Field("scaleCamera", scaleCamera);
    b.Field("seatParticle", seatParticle);
}

void OpenFirstUpgradeSeat::ValidateOwn(eng::LevelCheck& check) const {
    reveal::RequireSet(check, static_cast<bool>(scaleCamera), "scaleCamera", "the virtual camera framing the seat");
    reveal::RequireSet(check, static_cast<bool>(seatParticle), "seatParticle", "the seat's burst effect");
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
    if (!thing) {
        ReturnView();
        return;
    }
    eng::Ref<OpenFirstUpgradeSeat> self = RefAs<OpenFirstUpgradeSeat>();
    // The growth is even, unlike the other reveals: the camera watches it from close by.
    reveal::Rise(*thing, eng::Ease::Linear).OnComplete([self] {
        if (!self) return;
        if (self->seatParticle) self->seatParticle->Play();
        self->Delay(kHoldAfterBurst, [raw = self.get()] { raw->ReturnView(); }, true);
    });
}

void OpenFirstUpgradeSeat::ReturnView() {
    if (scaleCamera) scaleCamera->SetActive(false);
    PadKind::Present();
}

void OpenUpgradeSeat::OwnFields(eng::FieldBinder& b) { b.Field("scaleSeat", scaleSeat); }

Appearance OpenUpgradeSeat::AppearanceNow() const { return scaleSeat ? Appearance::Pop : Appearance::Plain; }

}  // namespace game

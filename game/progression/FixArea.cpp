#include "game/progression/FixArea.h"

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/haptics/Haptics.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"

#include <algorithm>

namespace game {

void FixArea::Fields(eng::FieldBinder& b) {
    b.Field("areaFixed", areaFixed);
    b.Field("fillImageCanvas", fillImageCanvas);
    b.Field("fillImage", fillImage);
    b.Field("fillDuration", fillDuration);
}

void FixArea::OnCreate() {
    // A zone that starts working shows nothing and has no progress left over from the level.
    if (areaFixed && fillImage) fillImage->SetFillAmount(0.0f);
    SetAreaFixed(areaFixed);
}

bool FixArea::IsPlayerBody(eng::Collider& other) { return Player::OfBody(other) != nullptr; }

void FixArea::SetAreaFixed(bool value) {
    areaFixed = value;
    if (fillImageCanvas) fillImageCanvas->SetActive(!value);
}

void FixArea::OnBodyStay(eng::Collider& other) {
    // Entering alone does nothing: a player already standing here when the owner breaks
    // starts the repair at the next step without stepping out and back in.
    if (!IsPlayerBody(other) || areaFixed || isFilling) return;
    fillingCoroutine = StartRoutine(Fix());
}

void FixArea::OnBodyLeave(eng::Collider& other) {
    if (!IsPlayerBody(other)) return;
    PauseRepair();
}

void FixArea::OnDisable() {
    // Switching the zone off ends its repair routine short of its end, and the player standing
    // in it hears no leave: without this the zone would wait for good for a repair that no
    // longer runs. Once back on, the player still standing there goes on from the kept fill.
    PauseRepair();
}

void FixArea::PauseRepair() {
    StopRoutine(fillingCoroutine);
    isFilling = false;
}

eng::Routine FixArea::Fix() {
    isFilling = true;
    const float startFillAmount = fillImage ? fillImage->fillAmount() : 0.0f;
    // Kept in double: a float sum of frame steps drifts past the timers' tolerance within a
    // few seconds.
    const double remainingDuration = (1.0 - startFillAmount) * std::max(0.0f, fillDuration);
    double elapsedTime = 0;
    // Full within the platform's timer tolerance counts as full, so a fill of n frames ends
    // after n frames and an exact 1 is shown, as every other timer of the game would.
    auto due = [&] { return elapsedTime >= remainingDuration - eng::Time::kTolerance; };
    while (remainingDuration > 0 && !due()) {
        elapsedTime += time().delta();
        const double t = due() ? 1.0 : std::clamp(elapsedTime / remainingDuration, 0.0, 1.0);
        if (fillImage) fillImage->SetFillAmount(startFillAmount + (1.0f - startFillAmount) * static_cast<float>(t));
        eng::Haptics::Pulse(runtime(), eng::HapticPreset::LightImpact, false);
        co_await eng::Wait::NextFrame();
    }
    if (fillImage) fillImage->SetFillAmount(0.0f);
    isFilling = false;
    SetAreaFixed(true);
    ParkStats::Of(runtime()).Repaired();
    OnAreaFixed.Raise();
}

}  // namespace game

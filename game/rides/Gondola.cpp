#include "game/rides/Gondola.h"

#include "engine/core/Time.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/core/Economy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

namespace {
// Single precision throughout, so the swing's peaks and zero crossings fall where the
// designer's numbers put them on every build.
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

void Gondola::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("gondolaSeats", gondolaSeats);
    b.Field("gondolaPivot", gondolaPivot);
    b.Field("maxRotation", maxRotation);
    b.Field("initialDuration", initialDuration);
    b.Field("fullSwings", fullSwings);
    b.Field("slowDownDuration", slowDownDuration);
    BindTrailingFields(b);
}

void Gondola::Validate(eng::LevelCheck& check) const {
    RideCycle::Validate(check);
    check.Require(gondolaPivot != nullptr, "gondolaPivot", "the gondola's swinging part");
}

int Gondola::PayoutValue(const Economy& economy) const { return economy.gondolaValue; }

float Gondola::SwingAngle(float elapsed) const {
    return maxRotation * std::sin(elapsed / initialDuration * static_cast<float>(fullSwings) * kPi);
}

float Gondola::SlowDownAngle(float elapsed) const {
    const float t = elapsed / slowDownDuration;
    // The amplitude falls linearly to zero and stays there; the sine runs on unclamped, so a
    // last step past the phase's end lands on zero rather than swinging back.
    const float amplitude = maxRotation + (0.0f - maxRotation) * std::clamp(t, 0.0f, 1.0f);
    return amplitude * std::sin(t * kPi * static_cast<float>(fullSwings));
}

void Gondola::SetPivotAngle(float degrees) {
    if (eng::Transform* pivot = gondolaPivot.get()) pivot->SetLocalEulerAngles(eng::Vec3(0, 0, degrees));
}

eng::Routine Gondola::StartCarousel(std::vector<eng::Ref<GondolaSeat>> seats) {
    isActive = true;
    while (!SeatsReady(seats)) co_await eng::Wait::NextFrame();

    // Each phase tests its time before adding the frame's step, so its last angle may be
    // taken up to one frame past its end.
    for (float e = 0; e < initialDuration;) {
        e += static_cast<float>(time().delta());
        SetPivotAngle(SwingAngle(e));
        co_await eng::Wait::NextFrame();
    }
    for (float s = 0; s < slowDownDuration;) {
        s += static_cast<float>(time().delta());
        SetPivotAngle(SlowDownAngle(s));
        co_await eng::Wait::NextFrame();
    }
    SetPivotAngle(0);
    RemoveAllCustomers(seats);
    CycleEnd();
}

}  // namespace game

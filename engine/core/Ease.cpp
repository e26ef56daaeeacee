/*
 * Turns linear progress into eased progress and looks up curves by name. CameraBrain uses the two
 * together: EaseFromName picks the curve, Evaluate shapes the blend factor.
 */
#include "engine/core/Ease.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace eng {

namespace {
// The customary overshoot of the back curves (about 10 %).
constexpr float kBackOvershoot = 1.70158f;

float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
    // Pins the ends exactly, free of rounding, and clamps progress outside the range.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr float pi = std::numbers::pi_v<float>;
    const float s = kBackOvershoot;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // The halves meet at 0.5; t = 0.75 gives -1 + 2.5 * 0.75 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: { const float u = t - 1; return u * u * u + 1; }
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InSine: return 1 - std::cos(t * pi / 2);
        case Ease::OutSine: return std::sin(t * pi / 2);
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
        // Dips below 0 on the way: t = 0.5 gives about -0.088, so callers must accept results
        // outside [0, 1].
        case Ease::InBack: return t * t * ((s + 1) * t - s);
        case Ease::OutBack: { const float u = t - 1; return u * u * ((s + 1) * u + s) + 1; }
        case Ease::InOutBack: {
            const float s2 = s * 1.525f;
            // Each half runs the curve at double speed and half height; u = 1 is the midpoint.
            const float u = t * 2;
            if (u < 1) return 0.5f * (u * u * ((s2 + 1) * u - s2));
            const float v = u - 2;
            return 0.5f * (v * v * ((s2 + 1) * v + s2) + 2);
        }
        // The In form is the Out form reversed in time and value; InOutBounce joins both at half
        // scale.
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

bool EaseFromName(const char* name, Ease& out) {
    static const struct { const char* name; Ease ease; } kNames[] = {
        {"Linear", Ease::Linear}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine}, {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
        {"InOutBounce", Ease::InOutBounce},
    };
    // The match is exact and case-sensitive; without one, out keeps the caller's value, which can
    // serve as a default.
    for (const auto& n : kNames)
        if (std::strcmp(n.name, name) == 0) { out = n.ease; return true; }
    return false;
}

}  // namespace eng

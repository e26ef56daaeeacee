#pragma once

namespace eng {

// Easing curves. A tween that names none gets OutQuad; the rules name Linear where the
// motion must be even.
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Maps progress t in [0, 1] to eased progress; 0 and 1 map to themselves.
float Evaluate(Ease ease, float t);

// Name as written in level data ("OutBack"); false when unknown.
bool EaseFromName(const char* name, Ease& out);

}  // namespace eng

#pragma once

#include "engine/camera/Display.h"
#include "engine/core/Math.h"

namespace app {

// What "a player can read it" means on screen, for drawing and for checking what was drawn.

// [Units: px] Every text the player must read stands at least this high, glyphs' box measured.
inline constexpr float kLegibleTextHeight = 12;
// [Units: px] The floor texts are drawn to: the promise and one pixel spare for rounding.
inline constexpr float kMinTextHeight = kLegibleTextHeight + 1;
// On larger screens texts stand at least this share of the screen's short side, so a label a
// phone shows legibly is as legible on a monitor seen from further away.
inline constexpr float kMinTextHeightPerShortSide = 1.0f / 48;
// A world label grows at most this much to meet the floor.
inline constexpr float kMaxLabelGrowth = 6;
// WCAG's least contrast ratio for body text.
inline constexpr double kLeastContrast = 4.5;

// [Units: px] The least height texts are drawn at on this viewport.
float TextFloor(const eng::Viewport& vp);

// WCAG's contrast ratio of two colours as the screen shows them (0..1 per channel): 1 to 21.
double ContrastRatio(eng::Vec3 a, eng::Vec3 b);

}  // namespace app

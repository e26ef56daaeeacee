/*
 * Derives the least text height from the viewport's size, and contrast from two colours'
 * luminances.
 */
#include "app/render/Legibility.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// WCAG's relative luminance.
double Luminance(eng::Vec3 c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
}  // namespace

// The share takes over above a short side of 624 px: 1080 gives 22.5.
float TextFloor(const eng::Viewport& vp) { return std::max(kMinTextHeight, std::min(vp.width, vp.height) * kMinTextHeightPerShortSide); }

double ContrastRatio(eng::Vec3 a, eng::Vec3 b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Either argument order gives the same ratio; the 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace app

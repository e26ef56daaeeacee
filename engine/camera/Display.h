#pragma once

#include "engine/core/Math.h"
#include "engine/core/System.h"

#include <algorithm>

namespace eng {

// A rectangle of the window in pixels: origin at the top-left corner, x right, y down (the
// way window systems report the pointer).
struct Viewport {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // [Units: px] [Limit: >= 0] Bands along each edge that rounded corners, a notch or the
    // window's rim may hide: the HUD keeps its anchored elements inside them.
    float safeTop = 0;
    float safeRight = 0;
    float safeBottom = 0;
    float safeLeft = 0;
    float aspect() const { return height > 0 ? width / height : 0; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// The size of the window the game draws into. The windowed app reports it on every resize;
// headless runs keep the default, so projections and screen layouts are the same on every
// machine.
class Display : public System {
public:
    // [Units: px] A 16:9 screen when no window says otherwise.
    static constexpr float kDefaultWidth = 1920;
    static constexpr float kDefaultHeight = 1080;

    using System::System;

    // [Units: px] [Limit: > 0] Sizes of 0 or less are ignored (a minimised window).
    void SetSize(float width, float height) {
        if (width > 0 && height > 0) size_ = {width, height};
    }
    // [Units: px] [Limit: >= 0] The safe-area bands of the screen (see Viewport); headless runs
    // keep none.
    void SetSafeInsets(float top, float right, float bottom, float left) {
        safe_ = {std::max(top, 0.0f), std::max(right, 0.0f), std::max(bottom, 0.0f), std::max(left, 0.0f)};
    }
    Vec2 size() const { return size_; }
    Viewport viewport() const { return {0, 0, size_.x, size_.y, safe_.x, safe_.y, safe_.z, safe_.w}; }

    // Whether anyone sees what the frames show: a window, or a report of the scene's looks
    // (fades, rotations). Off, work whose only effect is on the screen (a sign turning to the
    // camera, the camera's fade of what hides the player) may be skipped; nothing the rules
    // read may depend on it, so a run plays the same either way.
    void SetShown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }

private:
    Vec2 size_{kDefaultWidth, kDefaultHeight};
    Vec4 safe_{0, 0, 0, 0};  // top, right, bottom, left
    bool shown_ = true;
};

}  // namespace eng

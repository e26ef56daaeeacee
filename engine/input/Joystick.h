#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/FieldBinder.h"

#include <cstdint>

namespace eng {

class InputSystem;

enum class JoystickAxes { Both, Horizontal, Vertical };

template <>
struct EnumNames<JoystickAxes> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// An on-screen stick that floats: it appears where the finger goes down and its handle follows
// the finger within `radius` × `handleRange`. The keyboard (WASD, arrows) feeds the same two
// axes while no finger steers, and a scripted stick stands in for a finger in headless runs.
//
// Each reading goes: raw vector (finger offset over the handle travel, keys, or script) →
// length clamped to 1 → dead zone → per-axis snapping → length clamped to 1 again, so a snapped
// or keyboard diagonal is never faster than a full push. Hidden (its object inactive, or the
// component disabled), both axes read 0.
class Joystick : public Component {
public:
    float radius = 100;        // [Units: px] of the drawn background
    float handleRange = 1;     // [Units: fraction of radius] handle travel [Limit: > 0]
    float deadZone = 0;        // [Units: fraction of full push] shorter pushes read 0 [Limit: 0 .. < 1]
    JoystickAxes axes = JoystickAxes::Both;
    bool snapX = false;        // horizontal reads -1, 0 or 1 by the direction pushed
    bool snapY = false;        // vertical likewise
    bool keyboard = true;      // WASD and arrows feed the axes

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;

    float Horizontal() { return Direction().x; }
    float Vertical() { return Direction().y; }
    // Both axes, right and up positive, length <= 1.
    Vec2 Direction();

    // Shows or hides the stick's scene object.
    void Show();
    void Hide();
    bool isShown() const { return isActiveAndEnabled(); }

    // For the renderer: the floating stick is drawn while a finger steers it.
    bool handleVisible();
    Vec2 backgroundPosition();  // [Units: px] where the press began
    Vec2 handlePosition();      // [Units: px]

    // The reading pipeline on its own, for a raw vector of any length.
    Vec2 Process(Vec2 raw) const;

private:
    bool FingerSteers(InputSystem& input);
    Vec2 FingerRaw(InputSystem& input);

    // Presses up to this one began while the stick was hidden: they do not steer it.
    std::uint64_t ignoredPresses_ = 0;
};

}  // namespace eng

/*
 * Turns a scripted vector, a finger's offset or the keys into one stick reading. Direction takes
 * the first source that applies, in that order, and Process shapes it the same way for all three.
 * The drawing positions come from the same press but skip that shaping.
 */
#include "engine/input/Joystick.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/InputSystem.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Snapping splits the circle into eight directions: within this angle of an axis, the other
// axis reads 0.
constexpr float kSnapSectorDegrees = 22.5f;

Vec2 ClampLength(Vec2 v, float max) {
    const float len = glm::length(v);
    return len > max ? v * (max / len) : v;
}

float Sign(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }
}  // namespace

const std::vector<std::pair<const char*, int>>* EnumNames<JoystickAxes>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Both", static_cast<int>(JoystickAxes::Both)},
        {"Horizontal", static_cast<int>(JoystickAxes::Horizontal)},
        {"Vertical", static_cast<int>(JoystickAxes::Vertical)},
    };
    return &names;
}

void Joystick::Fields(FieldBinder& b) {
    b.Field("radius", radius);
    b.Field("handleRange", handleRange);
    b.Field("deadZone", deadZone);
    b.Field("axes", axes);
    b.Field("snapX", snapX);
    b.Field("snapY", snapY);
    b.Field("keyboard", keyboard);
}

void Joystick::Validate(LevelCheck& c) const {
    c.Require(radius > 0, "radius", "a radius > 0 pixels");
    c.Require(handleRange > 0, "handleRange", "a fraction > 0 of the radius");
    c.Require(deadZone >= 0 && deadZone < 1, "deadZone", "a fraction in 0 .. < 1");
}

// A finger already down when the stick appears has a serial no higher than this, so FingerSteers
// refuses it until a new press raises the count.
void Joystick::OnEnable() { ignoredPresses_ = runtime().System<InputSystem>().pressSerial(); }

Vec2 Joystick::Process(Vec2 raw) const {
    if (axes == JoystickAxes::Horizontal) raw.y = 0;
    if (axes == JoystickAxes::Vertical) raw.x = 0;
    raw = ClampLength(raw, 1);
    // The zero test is needed beside the dead zone: with deadZone 0 a zero vector is not below it,
    // and snapping would then work on a vector with no direction.
    if (glm::length(raw) < deadZone || (raw.x == 0 && raw.y == 0)) return {0, 0};
    Vec2 out = raw;
    // Angles from the horizontal axis, 0 (sideways) to 90 (straight up or down).
    const float fromHorizontal = glm::degrees(std::atan2(std::abs(raw.y), std::abs(raw.x)));
    // With both snaps on, raw (0.9, 0.3) lies about 18 degrees from horizontal and reads (1, 0);
    // raw (0.5, 0.5) lies at 45 and becomes (1, 1), which the last clamp cuts to about (0.71,
    // 0.71).
    if (snapX) out.x = fromHorizontal > 90 - kSnapSectorDegrees ? 0 : Sign(raw.x);
    if (snapY) out.y = fromHorizontal < kSnapSectorDegrees ? 0 : Sign(raw.y);
    return ClampLength(out, 1);
}

bool Joystick::FingerSteers(InputSystem& input) {
    // A scripted stick makes PointerHeld true with no press behind it, so it is ruled out here.
    return input.PointerHeld() && !input.scriptedStick() && !input.pressCaptured() &&
           input.pressSerial() > ignoredPresses_;
}

Vec2 Joystick::FingerRaw(InputSystem& input) {
    const Vec2 d = input.PointerPosition() - input.PressPosition();
    // Screen y grows downward; the stick's vertical axis grows upward.
    return Vec2(d.x, -d.y) / (radius * handleRange);
}

Vec2 Joystick::Direction() {
    if (!isActiveAndEnabled()) return {0, 0};
    InputSystem& input = runtime().System<InputSystem>();
    if (const auto& s = input.scriptedStick()) return Process(*s);
    if (FingerSteers(input)) return Process(FingerRaw(input));
    if (keyboard) return Process(input.KeyboardAxes());
    return {0, 0};
}

void Joystick::Show() { object().SetActive(true); }
void Joystick::Hide() { object().SetActive(false); }

bool Joystick::handleVisible() { return isActiveAndEnabled() && FingerSteers(runtime().System<InputSystem>()); }

Vec2 Joystick::backgroundPosition() { return runtime().System<InputSystem>().PressPosition(); }

Vec2 Joystick::handlePosition() {
    InputSystem& input = runtime().System<InputSystem>();
    // Dead zone, axis choice and snapping are left out, so the handle follows the finger itself up
    // to its travel.
    const Vec2 travel = ClampLength(FingerRaw(input), 1) * (radius * handleRange);
    return input.PressPosition() + Vec2(travel.x, -travel.y);
}

}  // namespace eng

/*
 * Queues pointer reports as they come in and folds them into one state per frame, which the
 * pointer readings return. Each of those readings calls Latch first, so the earliest caller in a
 * frame does the folding and later ones see the same result. Keys and the scripted stick skip the
 * queue and take effect at once.
 */
#include "engine/input/InputSystem.h"

#include "engine/core/Runtime.h"

namespace eng {

void InputSystem::PointerDown(Vec2 pixel) { pending_.push_back({PointerEvent::Down, pixel}); }
void InputSystem::PointerMove(Vec2 pixel) { pending_.push_back({PointerEvent::Move, pixel}); }
void InputSystem::PointerUp(Vec2 pixel) { pending_.push_back({PointerEvent::Up, pixel}); }

void InputSystem::SetKey(Key key, bool down) { keys_[static_cast<std::size_t>(key)] = down; }

void InputSystem::SetScriptedStick(std::optional<Vec2> stick) {
    if (stick && stick->x == 0 && stick->y == 0) stick.reset();
    scriptedStick_ = stick;
}

void InputSystem::SetScriptedPointer(bool held) {
    if (held) PointerDown(scriptedPointerPosition);
    else PointerUp(scriptedPointerPosition);
}

void InputSystem::OnFrameBegin() { Latch(); }

void InputSystem::Latch() {
    const std::uint64_t frame = runtime().time().frameCount();
    // Reports that arrive after this frame's first latch stay queued until the frame count
    // changes.
    if (frame == latchedFrame_) return;
    latchedFrame_ = frame;

    State& s = state_;
    s.wentDown = false;
    s.wentUp = false;
    for (const PointerEvent& e : pending_) {
        s.position = e.pixel;
        // A second Down during a press only moves the position; the press keeps its start and
        // serial.
        if (e.kind == PointerEvent::Down && !s.held) {
            s.held = true;
            s.wentDown = true;
            s.captured = false;
            s.pressPosition = e.pixel;
            ++s.pressSerial;
        } else if (e.kind == PointerEvent::Up && s.held) {
            // A tap that went down and up between two frames still shows both edges.
            s.held = false;
            s.wentUp = true;
        }
    }
    pending_.clear();
}

bool InputSystem::PointerHeld() {
    Latch();
    return state_.held || scriptedStick_.has_value();
}
Vec2 InputSystem::PointerPosition() {
    Latch();
    return state_.position;
}
bool InputSystem::PointerWentDown() {
    Latch();
    return state_.wentDown;
}
bool InputSystem::PointerWentUp() {
    Latch();
    return state_.wentUp;
}
Vec2 InputSystem::PressPosition() {
    Latch();
    return state_.pressPosition;
}
std::uint64_t InputSystem::pressSerial() {
    Latch();
    return state_.pressSerial;
}
void InputSystem::CapturePress() {
    Latch();
    // wentDown lets a tap that began and ended within this frame still be claimed.
    if (state_.held || state_.wentDown) state_.captured = true;
}
bool InputSystem::pressCaptured() {
    Latch();
    return state_.captured;
}

Vec2 InputSystem::KeyboardAxes() {
    auto on = [this](Key k) { return keys_[static_cast<std::size_t>(k)]; };
    // Opposite keys cancel: D with A gives 1 - 1 = 0, while D with Right still gives 1.
    const float h = static_cast<float>((on(Key::D) || on(Key::Right)) - (on(Key::A) || on(Key::Left)));
    const float v = static_cast<float>((on(Key::W) || on(Key::Up)) - (on(Key::S) || on(Key::Down)));
    return {h, v};
}

bool Input::PointerHeld(Runtime& runtime) { return runtime.System<InputSystem>().PointerHeld(); }

}  // namespace eng

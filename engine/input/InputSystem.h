#pragma once

#include "engine/core/Math.h"
#include "engine/core/System.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace eng {

class Runtime;

enum class Key { W, A, S, D, Up, Down, Left, Right };

// The pointer, the keyboard and scripted input of one runtime. The window (or a test, or the
// headless runner's script) reports what happened between frames; loop step 1 takes it in,
// and every reading holds for the whole frame, so two components asking in one frame agree.
//
// Pixels are window pixels: top-left origin, y down.
class InputSystem : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::Input; }

    // --- what happened since the last frame ---
    void PointerDown(Vec2 pixel);
    void PointerMove(Vec2 pixel);
    void PointerUp(Vec2 pixel);
    void SetKey(Key key, bool down);

    // A finger on the stick pushing it this raw way (before dead zone and snapping); nullopt
    // or a stick at rest (0, 0) lifts it. While set, joysticks read it instead of the pointer,
    // and the pointer counts as held, since a player steering has a finger on the screen.
    void SetScriptedStick(std::optional<Vec2> stick);
    const std::optional<Vec2>& scriptedStick() const { return scriptedStick_; }
    // A scripted finger going down or up at `scriptedPointerPosition`.
    void SetScriptedPointer(bool held);
    Vec2 scriptedPointerPosition{kScriptedPointerX, kScriptedPointerY};  // [Units: px]

    // --- readings for this frame ---
    bool PointerHeld();
    Vec2 PointerPosition();
    bool PointerWentDown();
    bool PointerWentUp();
    // Where the current (or the last) press began.
    Vec2 PressPosition();
    // Counts presses; a component compares it to tell a press that began while it watched
    // from one already under way.
    std::uint64_t pressSerial();
    // A press claimed by the interface (a button under the finger): joysticks leave it alone.
    void CapturePress();
    bool pressCaptured();
    // WASD or arrows, each axis -1, 0 or 1 (right and up positive).
    Vec2 KeyboardAxes();

    void OnFrameBegin() override;
    // Takes in what happened since the last frame, once per frame; readers call it too so the
    // order in which systems run does not matter.
    void Latch();

private:
    // Centre of the default 1920 x 1080 display: where a scripted finger lands unless told.
    static constexpr float kScriptedPointerX = 960;
    static constexpr float kScriptedPointerY = 540;

    struct PointerEvent {
        enum Kind { Down, Move, Up } kind;
        Vec2 pixel;
    };
    struct State {
        bool held = false;
        bool wentDown = false;
        bool wentUp = false;
        bool captured = false;
        Vec2 position{0, 0};
        Vec2 pressPosition{0, 0};
        std::uint64_t pressSerial = 0;
    };

    std::vector<PointerEvent> pending_;
    std::array<bool, 8> keys_{};
    std::optional<Vec2> scriptedStick_;
    State state_;
    std::uint64_t latchedFrame_ = 0;
};

// The primary pointer, for code that only asks whether a finger is down.
struct Input {
    static bool PointerHeld(Runtime& runtime);
};

}  // namespace eng

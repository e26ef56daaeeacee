#pragma once

#include "app/play/InputRecorder.h"
#include "engine/ui/KeyShortcut.h"
#include "app/render/SceneDraw.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/InputSystem.h"

#include <array>
#include <functional>

namespace eng {
class Runtime;
class UIButton;
class Joystick;
}  // namespace eng

namespace app {

class LoadWatch;

// [Units: px] The margin a window keeps round its HUD: a window has no notch, but a phone's
// rounded corners and a monitor's bezel both eat into the edge, so the HUD never sits flush.
inline constexpr float kMinSafeMargin = 8;
inline constexpr float kSafeMarginPerShortSide = 0.02f;
// The margin for a window of this size in pixels.
float WindowSafeMargin(eng::Vec2 size);

// The game side of a windowed session, without the window: takes the person's pointer and
// keys between frames, steps the loop and records what was done.
//
// Routing keeps a recorded session replayable headless, bit for bit: a press that starts on a
// HUD button belongs to the button (clicked here, before the frame, exactly where a replayed
// call step runs) and never reaches the engine's pointer. Any other press goes to the input
// system as a finger, and the stick vector it makes (or WASD and arrows make) is handed to the
// joystick as the scripted stick, the very channel a replayed stick step uses.
class PlaySession {
public:
    explicit PlaySession(eng::Runtime& runtime, bool record = false);

    // Window pixels, top-left origin; also the display's size and its safe margin.
    void SetViewport(eng::Vec2 size);
    void PointerDown(eng::Vec2 pixel);
    void PointerMove(eng::Vec2 pixel);
    void PointerUp(eng::Vec2 pixel);
    void SetKey(eng::Key key, bool down);
    // A shortcut key went down: clicks the button bound to it, if one is showing.
    void PressShortcut(eng::ShortcutKey key);
    // Lets go of everything (the window lost focus), as if every key and finger came up.
    void ReleaseAll();

    // One frame of `dt` seconds. True when the scene it leaves is fit to draw; false when the
    // frame ended by loading a scene, whose objects have not had their first frame yet (the
    // wallet and the pads' prices are still the level's, the camera has not been placed): the
    // window then shows the last picture again, as the loop draws before it loads.
    bool Step(double dt);
    // Runs in every Step after the person's input is handed over and before the frame: a
    // computer player's hand (the autopilot) goes here and has the last word on the stick.
    void SetBeforeFrame(std::function<void()> fn) { beforeFrame_ = std::move(fn); }

    eng::Runtime& runtime() const { return runtime_; }
    const InputRecorder& recorder() const { return recorder_; }
    bool fingerDown() const { return fingerDown_; }

    // The floating stick under a steering finger, for drawing.
    StickOverlay stickView() const;

private:
    bool Click(eng::UIButton& button);
    eng::Vec2 KeyboardAxes() const;
    eng::Joystick* Stick() const;
    // The finger's offset over the handle travel: the joystick's own raw reading.
    eng::Vec2 FingerRaw(const eng::Joystick& stick) const;

    eng::Runtime& runtime_;
    bool record_;
    InputRecorder recorder_;
    eng::Vec2 viewport_{0, 0};
    eng::Ref<eng::UIButton> pressedButton_;
    bool fingerDown_ = false;
    bool fingerSteers_ = false;  // the stick was showing when the finger went down
    eng::Vec2 pressPixel_{0, 0};
    eng::Vec2 pointerPixel_{0, 0};
    std::array<bool, 8> keys_{};
    std::function<void()> beforeFrame_;
    LoadWatch* loadWatch_;
};

}  // namespace app

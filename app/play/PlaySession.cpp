/*
 * Turns window input into what the game reads. A press goes either to a UI button or to the input
 * system as it arrives, while the stick is worked out afresh in Step from the stored pixels and
 * held keys, just before the frame runs. When recording, the same paths feed the recorder, so
 * presses, clicks and stick values land in the script as the game received them.
 */
#include "app/play/PlaySession.h"

#include "engine/camera/Display.h"
#include "engine/core/Runtime.h"
#include "engine/core/System.h"
#include "engine/input/Joystick.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"

#include <algorithm>

namespace app {

namespace {
// Only ever shortens: (3, 4) becomes (0.6, 0.8). Shorter vectors, zero included, pass unchanged,
// so nothing divides by zero.
eng::Vec2 ClampLength(eng::Vec2 v) {
    const float len = glm::length(v);
    return len > 1 ? v * (1 / len) : v;
}

// The part of a raw stick vector the joystick keeps (its axes, at most a full push), as a
// valid stick step: replaying it reads exactly what the raw vector read live.
eng::Vec2 StickStep(const eng::Joystick& stick, eng::Vec2 raw) {
    // The unused axis goes before the length is limited: on a horizontal stick (3, 4) gives a full
    // push of 1, where the other order would give 0.6.
    if (stick.axes == eng::JoystickAxes::Horizontal) raw.y = 0;
    if (stick.axes == eng::JoystickAxes::Vertical) raw.x = 0;
    raw = ClampLength(raw);
    // Scaling can round a component to just above 1, which would not be a valid step.
    return {std::clamp(raw.x, -1.0f, 1.0f), std::clamp(raw.y, -1.0f, 1.0f)};
}
}  // namespace

// Tells whether a scene has been loaded since the last frame began.
class LoadWatch : public eng::System {
public:
    using eng::System::System;
    void OnFrameBegin() override { loadedSinceFrame_ = false; }
    void OnSceneLoaded() override { loadedSinceFrame_ = true; }
    bool loadedSinceFrame() const { return loadedSinceFrame_; }

private:
    bool loadedSinceFrame_ = false;
};

PlaySession::PlaySession(eng::Runtime& runtime, bool record)
    : runtime_(runtime), record_(record), loadWatch_(&runtime.System<LoadWatch>()) {}

void PlaySession::SetViewport(eng::Vec2 size) {
    // A size without area is ignored, and the last good viewport stays in force.
    if (size.x <= 0 || size.y <= 0) return;
    viewport_ = size;
    eng::Display& display = runtime_.System<eng::Display>();
    display.SetSize(size.x, size.y);
    const float margin = WindowSafeMargin(size);
    display.SetSafeInsets(margin, margin, margin, margin);
}

// Follows the shorter side, so swapping width and height leaves the margin unchanged; small
// windows get the fixed minimum.
float WindowSafeMargin(eng::Vec2 size) { return std::max(kMinSafeMargin, std::min(size.x, size.y) * kSafeMarginPerShortSide); }

void PlaySession::PointerDown(eng::Vec2 pixel) {
    // One press at a time: a second is dropped while a finger or a button is held.
    if (fingerDown_ || pressedButton_) return;
    const eng::Viewport vp = runtime_.System<eng::Display>().viewport();
    // Buttons come first. A press on one never reaches the input system, steers nothing and is not
    // recorded as a pointer step; only its click is, in Click.
    if (eng::UIButton* b = eng::ButtonAt(runtime_.scene(), pixel, vp)) {
        pressedButton_ = b->RefAs<eng::UIButton>();
        return;
    }
    fingerDown_ = true;
    // A press that began while the stick was hidden does not steer it when it shows up.
    eng::Joystick* stick = Stick();
    fingerSteers_ = stick && stick->isShown();
    // The press point is the stick's centre, so a new press starts with no travel.
    pressPixel_ = pointerPixel_ = pixel;
    runtime_.System<eng::InputSystem>().PointerDown(pixel);
    if (record_) recorder_.Pointer(true);
}

void PlaySession::PointerMove(eng::Vec2 pixel) {
    if (pressedButton_) return;
    pointerPixel_ = pixel;
    // Moves are not recorded; a drag enters the recording only as the stick value Step derives
    // from it.
    runtime_.System<eng::InputSystem>().PointerMove(pixel);
}

void PlaySession::PointerUp(eng::Vec2 pixel) {
    if (eng::UIButton* b = pressedButton_.get()) {
        pressedButton_.reset();
        // Sliding off the button before letting go cancels the click, as on a phone.
        const eng::Viewport vp = runtime_.System<eng::Display>().viewport();
        if (eng::ButtonAt(runtime_.scene(), pixel, vp) == b) Click(*b);
        return;
    }
    // Reached when no button is left to click. Clearing the reference drops one whose button
    // vanished during the press, and that release then ends at the next line.
    pressedButton_.reset();
    if (!fingerDown_) return;
    fingerDown_ = false;
    pointerPixel_ = pixel;
    runtime_.System<eng::InputSystem>().PointerUp(pixel);
    if (record_) recorder_.Pointer(false);
}

void PlaySession::SetKey(eng::Key key, bool down) { keys_[static_cast<std::size_t>(key)] = down; }

void PlaySession::PressShortcut(eng::ShortcutKey key) {
    if (eng::UIButton* b = eng::ButtonForKey(runtime_.scene(), key)) Click(*b);
}

void PlaySession::ReleaseAll() {
    keys_.fill(false);
    // Goes through PointerUp so the input system and the recording both get the release. A held
    // button is just forgotten, without a click.
    if (fingerDown_) PointerUp(pointerPixel_);
    pressedButton_.reset();
}

bool PlaySession::Click(eng::UIButton& button) {
    // Read before the click, since the operation it runs may remove the button or its target.
    eng::Component* target = button.target.get();
    const std::string operation = button.operation;
    const std::string component = target ? runtime_.registry().NameOf(*target) : std::string();
    const int object = target ? target->object().id() : 0;
    // A click the button turns down is not recorded.
    if (!button.Click()) return false;
    if (record_) {
        if (component.empty())
            runtime_.log().Warning("recording: the button's target has no registered type; its click is not recorded");
        else
            recorder_.Call(object, component, operation);
    }
    return true;
}

eng::Vec2 PlaySession::KeyboardAxes() const {
    auto on = [this](eng::Key k) { return keys_[static_cast<std::size_t>(k)]; };
    // Opposite keys cancel to 0, and D with Right still counts as 1. W with D gives (1, 1), which
    // StickStep shortens to about (0.71, 0.71).
    const float h = static_cast<float>((on(eng::Key::D) || on(eng::Key::Right)) - (on(eng::Key::A) || on(eng::Key::Left)));
    const float v = static_cast<float>((on(eng::Key::W) || on(eng::Key::Up)) - (on(eng::Key::S) || on(eng::Key::Down)));
    return {h, v};
}

eng::Joystick* PlaySession::Stick() const { return runtime_.scene().FindFirst<eng::Joystick>(); }

eng::Vec2 PlaySession::FingerRaw(const eng::Joystick& stick) const {
    // May exceed 1; callers limit it. With radius 100 and handleRange 1, a finger 250 pixels to
    // the right gives (2.5, 0), and stickView draws the handle 100 pixels out.
    const eng::Vec2 d = pointerPixel_ - pressPixel_;
    // Screen y grows downward; the stick's vertical axis grows upward.
    return eng::Vec2(d.x, -d.y) / (stick.radius * stick.handleRange);
}

StickOverlay PlaySession::stickView() const {
    StickOverlay v;
    const eng::Joystick* stick = Stick();
    if (!stick || !stick->isShown() || !fingerDown_ || !fingerSteers_) return v;
    v.visible = true;
    v.radius = stick->radius;
    v.background = pressPixel_;
    const eng::Vec2 travel = ClampLength(FingerRaw(*stick)) * (stick->radius * stick->handleRange);
    v.handle = pressPixel_ + eng::Vec2(travel.x, -travel.y);
    return v;
}

bool PlaySession::Step(double dt) {
    auto& input = runtime_.System<eng::InputSystem>();

    eng::Vec2 step{0, 0};
    if (eng::Joystick* stick = Stick()) {
        // A held finger mutes the keyboard even when it does not steer.
        if (fingerDown_) {
            if (fingerSteers_) step = StickStep(*stick, FingerRaw(*stick));
        } else if (stick->keyboard) {
            step = StickStep(*stick, KeyboardAxes());
        }
    }
    // A stick at rest is a lifted finger, as in a replayed script.
    if (step == eng::Vec2(0, 0)) input.SetScriptedStick(std::nullopt);
    else input.SetScriptedStick(step);
    // Stamped with the time the clock will show in the coming frame: at 1.00 with dt 0.02 the step
    // gets 1.02. This must therefore come before RunFrame moves the clock.
    if (record_) recorder_.Frame(runtime_.time().unscaledTime() + dt, step);
    // Runs after the person's stick is set, so a stick set by the hook replaces it for this frame.
    if (beforeFrame_) beforeFrame_();

    runtime_.RunFrame(dt);
    // False tells the caller that the scene was loaded during this frame and has not yet run one
    // of its own.
    return !loadWatch_->loadedSinceFrame();
}

}  // namespace app

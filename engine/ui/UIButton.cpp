/*
 * Turns pointer presses into named operations on other components. UIPointerRouter asks ButtonAt
 * for the button at press and again at release, and calls Click when both are the same; Click then
 * has the target run its operation.
 */
#include "engine/ui/UIButton.h"

#include "engine/camera/Display.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIElement.h"

namespace eng {

void UIButton::Fields(FieldBinder& b) {
    b.Field("target", target);
    b.Field("operation", operation);
    b.Field("interactable", interactable);
    // Makes Click itself an operation, so it can be called by name like any other.
    b.Operation("Click", [this] { Click(); });
}

void UIButton::Validate(LevelCheck& c) const {
    c.Require(static_cast<bool>(target), "target", "a component reference");
    c.Require(!operation.empty(), "operation", "the name of an operation of the target");
    // The target's own Fields is run with a collector as the binder, so an operation counts only
    // if the target declares it there.
    OperationCollector ops(operation);
    target->Fields(ops);
    const std::string type = RegisteredTypeName(*target);
    c.Require(ops.found(), "operation",
              "an operation of " + (type.empty() ? std::string("the target") : type) + " (it has none named " + operation + ")");
}

// The returned router isn't needed here; the call ensures there is one once a button is enabled.
void UIButton::OnEnable() { runtime().System<UIPointerRouter>(); }

bool UIButton::Click() {
    if (!isActiveAndEnabled() || !interactable || !target) return false;
    return target->CallOperation(operation);
}

UIElement* UIButton::area() const { return object().GetComponent<UIElement>(); }

void UIPointerRouter::OnFrameBegin() {
    Runtime& rt = runtime();
    InputSystem& input = rt.System<InputSystem>();
    input.Latch();
    const Viewport vp = rt.FindSystem<Display>() ? rt.FindSystem<Display>()->viewport()
                                                 : Viewport{0, 0, Display::kDefaultWidth, Display::kDefaultHeight};
    Scene& scene = rt.scene();
    if (input.PointerWentDown()) {
        // Forgets the previous press, so one that starts on empty space cannot click an earlier
        // button.
        pressed_.reset();
        if (UIButton* b = ButtonAt(scene, input.PressPosition(), vp)) {
            input.CapturePress();
            // Held as a Ref because the button may be destroyed before the release.
            pressed_ = b->RefAs<UIButton>();
        }
    }
    // Not an else: a press and release within one frame must still click, which also requires
    // handling the press first.
    if (input.PointerWentUp()) {
        // Sliding off the button before letting go cancels the click.
        if (UIButton* b = pressed_.get(); b && ButtonAt(scene, input.PointerPosition(), vp) == b) b->Click();
        pressed_.reset();
    }
}

}  // namespace eng

#pragma once

#include "engine/core/Component.h"
#include "engine/core/System.h"

#include <string>

namespace eng {

class UIElement;

// Calls a component's operation by name when clicked. Level data:
//   {"type": "UIButton", "target": {"object": 40, "component": "Settings"}, "operation": "ToggleMusic"}
// The target must have that operation (checked at load). The clickable area is the first other
// UI element on the button's object (its image, say); a press that starts on a button belongs
// to it and steers no joystick.
class UIButton : public Component {
public:
    Ref<Component> target;
    std::string operation;
    bool interactable = true;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;

    // Calls the operation, as a click does; false when the button is off, not interactable,
    // or the target is gone.
    bool Click();

    // The element whose rectangle takes clicks, or nullptr.
    UIElement* area() const;
};

// Routes pointer presses to buttons in loop step 1, before anything else reads the pointer:
// a press that begins on a button is captured, and releasing it on the same button clicks.
class UIPointerRouter : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::UI; }
    void OnFrameBegin() override;

private:
    Ref<UIButton> pressed_;
};

}  // namespace eng

/*
 * Ties a rectangle to the canvas above it. The canvas is looked up on each call, not stored, and
 * Canvas::Elements relies on both canvas() and visible() to choose what it lists.
 */
#include "engine/ui/UIElement.h"

#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"
#include "engine/ui/Canvas.h"

namespace eng {

const std::vector<std::pair<const char*, int>>* EnumNames<UIAnchor>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Center", static_cast<int>(UIAnchor::Center)},         {"Top", static_cast<int>(UIAnchor::Top)},
        {"Bottom", static_cast<int>(UIAnchor::Bottom)},         {"Left", static_cast<int>(UIAnchor::Left)},
        {"Right", static_cast<int>(UIAnchor::Right)},           {"TopLeft", static_cast<int>(UIAnchor::TopLeft)},
        {"TopRight", static_cast<int>(UIAnchor::TopRight)},     {"BottomLeft", static_cast<int>(UIAnchor::BottomLeft)},
        {"BottomRight", static_cast<int>(UIAnchor::BottomRight)},
    };
    return &names;
}

void UIElement::Fields(FieldBinder& b) {
    b.Field("anchor", anchor);
    b.Field("size", size);
}

// Zero is allowed; such a rectangle still contains its own centre point.
void UIElement::Validate(LevelCheck& c) const { c.Require(size.x >= 0 && size.y >= 0, "size", "sizes >= 0"); }

Canvas* UIElement::canvas() const { return object().GetComponentInParent<Canvas>(); }

bool UIElement::visible() const {
    if (!isActiveAndEnabled()) return false;
    const Canvas* c = canvas();
    // An element with no canvas above it counts as not visible, even when it is enabled itself.
    return c && c->isActiveAndEnabled();
}

}  // namespace eng

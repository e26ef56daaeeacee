/*
 * Binds and checks the text fields on top of those of UIElement, whose Fields and Validate must
 * run as well for anchor and size.
 */
#include "engine/ui/UIText.h"

#include "engine/level/LevelError.h"

namespace eng {

const std::vector<std::pair<const char*, int>>* EnumNames<TextAlignment>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Left", static_cast<int>(TextAlignment::Left)},
        {"Center", static_cast<int>(TextAlignment::Center)},
        {"Right", static_cast<int>(TextAlignment::Right)},
    };
    return &names;
}

void UIText::Fields(FieldBinder& b) {
    UIElement::Fields(b);
    b.Field("text", text_);
    b.Field("fontSize", fontSize);
    b.Field("color", color);
    b.Field("alignment", alignment);
}

void UIText::Validate(LevelCheck& c) const {
    UIElement::Validate(c);
    // Stricter than the element's size, which may be zero.
    c.Require(fontSize > 0, "fontSize", "a size > 0");
}

}  // namespace eng

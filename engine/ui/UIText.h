#pragma once

#include "engine/ui/UIElement.h"

#include <string>

namespace eng {

enum class TextAlignment { Left, Center, Right };

template <>
struct EnumNames<TextAlignment> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// A line of text (price labels, the money counter), laid out in the element's rectangle.
class UIText : public UIElement {
public:
    float fontSize = 36;  // [Units: canvas units] height of a line [Limit: > 0]
    Vec4 color{1, 1, 1, 1};
    TextAlignment alignment = TextAlignment::Center;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace eng

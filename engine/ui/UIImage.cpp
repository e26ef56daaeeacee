/*
 * Adds fill, shape and sprite settings to a UI element and animates the fill. The fill amount is
 * kept in 0 .. 1 by two routes: level data is checked by Validate, while SetFillAmount and
 * TweenFill clamp.
 */
#include "engine/ui/UIImage.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelError.h"

#include <algorithm>

namespace eng {

const std::vector<std::pair<const char*, int>>* EnumNames<FillMethod>::get() {
    // Names map to enumerators, not positions, so reordering the enum is harmless, but a new
    // enumerator needs its own row.
    static const std::vector<std::pair<const char*, int>> names = {
        {"None", static_cast<int>(FillMethod::None)},
        {"Horizontal", static_cast<int>(FillMethod::Horizontal)},
        {"Vertical", static_cast<int>(FillMethod::Vertical)},
        {"Radial", static_cast<int>(FillMethod::Radial)},
    };
    return &names;
}

const std::vector<std::pair<const char*, int>>* EnumNames<FillOrigin>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Left", static_cast<int>(FillOrigin::Left)},
        {"Right", static_cast<int>(FillOrigin::Right)},
        {"Bottom", static_cast<int>(FillOrigin::Bottom)},
        {"Top", static_cast<int>(FillOrigin::Top)},
    };
    return &names;
}

const std::vector<std::pair<const char*, int>>* EnumNames<ImageShape>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"Rect", static_cast<int>(ImageShape::Rect)},
        {"Circle", static_cast<int>(ImageShape::Circle)},
        {"Ring", static_cast<int>(ImageShape::Ring)},
    };
    return &names;
}

void UIImage::Fields(FieldBinder& b) {
    // The base call keeps anchor and size loadable; without it an image would lose both fields.
    UIElement::Fields(b);
    b.Field("color", color);
    // Binds the member directly, past the clamp in SetFillAmount, so Validate has to check the
    // range.
    b.Field("fillAmount", fillAmount_);
    b.Field("fillMethod", fillMethod);
    b.Field("fillOrigin", fillOrigin);
    b.Field("clockwise", clockwise);
    b.Field("shape", shape);
    b.Field("ringThickness", ringThickness);
    b.Field("sprite", sprite);
}

void UIImage::Validate(LevelCheck& c) const {
    UIElement::Validate(c);
    c.Require(fillAmount_ >= 0 && fillAmount_ <= 1, "fillAmount", "an amount in 0 .. 1");
    c.Require(ringThickness >= 0 && ringThickness <= 1, "ringThickness", "a fraction in 0 .. 1");
}

// Out-of-range input is pulled in, not refused: 1.3 becomes 1.
void UIImage::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

// Each step writes through SetFillAmount, so the clamp holds during the tween too. The lambdas
// capture this, which is why the tween is also given life(): it must not call them once the image
// is gone.
Tween UIImage::TweenFill(float target, double duration) {
    return runtime().tweens().Float([this] { return fillAmount_; }, [this](float v) { SetFillAmount(v); },
                                    std::clamp(target, 0.0f, 1.0f), duration, this, life());
}

}  // namespace eng

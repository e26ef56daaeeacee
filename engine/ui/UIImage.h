#pragma once

#include "engine/core/Tweens.h"
#include "engine/ui/UIElement.h"

#include <string>

namespace eng {

enum class FillMethod { None, Horizontal, Vertical, Radial };
// Where filling starts: the edge a bar grows from, or the clock position a radial fill
// sweeps from.
enum class FillOrigin { Left, Right, Bottom, Top };
enum class ImageShape { Rect, Circle, Ring };

template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::pair<const char*, int>>* get();
};
template <>
struct EnumNames<FillOrigin> {
    static const std::vector<std::pair<const char*, int>>* get();
};
template <>
struct EnumNames<ImageShape> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// A flat image: a tinted shape (or a named sprite), optionally drawn only in part, as a bar
// that grows from one edge or a wedge that sweeps round (the admission ring).
class UIImage : public UIElement {
public:
    Vec4 color{1, 1, 1, 1};
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Top;
    bool clockwise = true;
    ImageShape shape = ImageShape::Rect;
    float ringThickness = 0.2f;  // Ring only: [Units: fraction of the radius] [Limit: 0 .. 1]
    std::string sprite;          // a picture the renderer knows by name; empty draws the plain shape

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // [Limit: 0 .. 1] Writes are clamped.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // Tweens the fill amount from where it is to `target` (clamped) over `duration` seconds
    // with the default ease; the tween ends silently if the image is destroyed.
    Tween TweenFill(float target, double duration);

private:
    float fillAmount_ = 1;
};

}  // namespace eng

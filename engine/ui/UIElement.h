#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/FieldBinder.h"

namespace eng {

class Canvas;

// Which point of the canvas an element keeps its distance to when the screen's shape differs
// from the canvas's reference resolution (a counter anchored Top stays under the top edge).
enum class UIAnchor { Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

template <>
struct EnumNames<UIAnchor> {
    static const std::vector<std::pair<const char*, int>>* get();
};

// Something drawn on a canvas: a rectangle of `size` canvas units centred on its object's
// position in the canvas's local space (x right, y up, origin at the canvas centre). Child
// elements move with their parents; the anchor of the nearest anchored element up the chain
// shifts the whole group.
class UIElement : public Component {
public:
    UIAnchor anchor = UIAnchor::Center;
    Vec2 size{100, 100};  // [Units: canvas units; pixels at the reference resolution] [Limit: >= 0]

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // The canvas above this element (itself included), or nullptr.
    Canvas* canvas() const;
    // Whether it is drawn: active and enabled, under an active and enabled canvas.
    bool visible() const;
};

}  // namespace eng

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/ShapeProvider.h"
#include "engine/core/FieldBinder.h"

namespace eng {

// Road: the ground under the object's shape costs NavSurface.roadCost per metre instead of 1,
// so paths prefer it; the road itself adds no ground.
enum class NavArea { Walkable, Obstacle, Road };

template <>
struct EnumNames<NavArea> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names{{"Walkable", 0}, {"Obstacle", 1}, {"Road", 2}};
        return &names;
    }
};

// Marks an object as ground agents walk on or as an obstacle they go around, for the next
// bake or update of the navigation mesh. The object counts only while it is active in the
// scene and this component is enabled.
class NavModifier : public Component {
public:
    NavArea area = NavArea::Walkable;
    // [Units: m, local] Full extents of a box of the modifier's own. Left at zero, the shape
    // is taken from the first ShapeProvider (collider, render shape) on the same object.
    Vec3 size{0, 0, 0};
    // [Units: m, local] Centre of that own box.
    Vec3 center{0, 0, 0};

    bool hasOwnShape() const { return size.x != 0 || size.y != 0 || size.z != 0; }
    // The local shape the bake uses; false when the object has none.
    bool Shape(ShapeDesc& out) const;

    void Fields(FieldBinder& b) override;
    // The shape, where the object and its parents put it, stays within the level's largest
    // coordinate: the bake's grid cannot hold more, and a ground past it would bake no mesh.
    void Validate(LevelCheck& c) const override;

private:
    // The component that gives the shape when the modifier has none of its own.
    const ShapeProvider* Provider() const;
};

}  // namespace eng

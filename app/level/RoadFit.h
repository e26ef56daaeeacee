#pragma once

#include "engine/core/Math.h"
#include "engine/navigation/NavGeometry.h"

#include <string>
#include <vector>

namespace eng {
class Collider;
class Runtime;
class SceneObject;
}  // namespace eng

namespace app {

// Whether a road fits the park it is laid in: its whole surface, edge to edge, lies on
// walkable ground and clear of the solid scenery a walker on it would bump into.
//
// Walkable ground is what the navigation bake walks on: the up-facing faces of the shapes of
// enabled NavModifiers of area Walkable on active objects. Solid scenery is every static solid
// collider (not a trigger, not carried by a rigid body) and every NavModifier of area Obstacle,
// on any object of the level, active or not, since what a purchase reveals must fit too.
// A solid counts where it reaches into the space a walker takes above the road's surface (up
// to the navigation surface's agentHeight): a collider by its true shape, so a tree's crown
// high over the road is clear of it; an obstacle by the footprint the bake blanks. The
// ground's own box, flush with the surface, lies under the road and does not count.
class RoadFit {
public:
    // Reads the level's ground and solids as they stand now.
    explicit RoadFit(eng::Runtime& runtime);

    // One line per problem of the road on `road` (an object with a CurvePath and a RoadStrip):
    // where it first leaves the ground, and each solid object it runs into with how much of
    // the road's length and width that object covers. Empty when the road fits.
    std::vector<std::string> Problems(const eng::SceneObject& road) const;

private:
    struct GroundFace {
        eng::Vec3 a, b, c;
        eng::Vec2 lo, hi;  // x, z bounds
    };
    // One solid in world space: a collider's box, sphere or capsule, or an obstacle's
    // footprint as the navigation bake blanks it.
    struct Solid {
        enum class Kind { Box, Sphere, Capsule, Footprint };
        Kind kind = Kind::Box;
        const eng::SceneObject* object = nullptr;
        eng::Mat4 toLocal{1};   // box: world to the box's space, centred on it
        eng::Vec3 half{0};      // box: half extents, less the reach a solid must have
        eng::Vec3 a{0}, b{0};   // sphere: its centre (twice); capsule: the ends of its axis
        float radius = 0;
        eng::NavVolume volume;  // footprint
        eng::Vec3 lo{0}, hi{0};  // world bounds
    };

    static Solid ColliderSolid(const eng::Collider& collider);
    bool OnGround(const eng::Vec3& p) const;
    // Whether the solid reaches into the walker's space, the vertical segment from `bottom` to `top`.
    bool Blocks(const Solid& solid, const eng::Vec3& bottom, const eng::Vec3& top) const;

    std::vector<GroundFace> ground_;
    std::vector<Solid> solids_;
    float walkerHeight_ = 0;
    float climb_ = 0;
    float steepestCos_ = 0;
};

}  // namespace app

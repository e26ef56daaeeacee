#pragma once

#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/FieldBinder.h"

#include <string>

namespace eng {
class Component;
class CurvePath;
class RoadStrip;
class SceneObject;
}  // namespace eng

// The parts both road generators share: their random stream, the road components they
// configure, and the start and finish objects at the two ends of the vertex path.
namespace game::roads {

// The generator's own stream: its stored seed mixed with its object's id.
eng::Random Stream(int seed, int objectId);

// Settings handed to the curve and the strip by a generation.
struct Shape {
    float normalsAngle = 90;
    float controlLength = 0.3f;
    float maxAngleError = 0.3f;
    float width = 3;
    float tiling = 1;
};
void Configure(eng::CurvePath& path, eng::RoadStrip& strip, std::vector<eng::Vec3> anchors, const Shape& shape);

// "" or the problem with the road components a generator needs on its own object.
std::string MissingParts(const eng::Component& generator);

// A copy of `prefab` as a child of the generator's object, placed on the path at `distance`.
eng::Ref<eng::SceneObject> Place(eng::Component& generator, const eng::TemplateRef& prefab, const eng::CurvePath& path,
                                 float distance);
// Moves an existing object onto the path at `distance`: position and rotation of the path there.
void MoveTo(eng::SceneObject& object, const eng::CurvePath& path, float distance);
// Places start at distance 0 and finish at the vertex path's length (not at pathLenght: that
// would stop short of the end of a road that wanders longer), whichever of them exists.
void MoveEnds(const eng::Ref<eng::SceneObject>& start, const eng::Ref<eng::SceneObject>& finish, const eng::CurvePath& path);
// Zero roll on both, keeping pitch and heading: a finish arch on a sloping road leans with
// it, never sideways.
void AdjustRotations(const eng::Ref<eng::SceneObject>& start, const eng::Ref<eng::SceneObject>& finish);
// Destroys whichever of the two still exists, and only copies the generator placed under its
// own object: never the generator, an ancestor of it, or an object elsewhere in the level.
void Remove(eng::Component& generator, eng::Ref<eng::SceneObject>& start, eng::Ref<eng::SceneObject>& finish);

}  // namespace game::roads

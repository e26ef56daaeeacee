/*
 * Holds the steps for building a road and keeping its two end objects in place. MissingParts tells
 * whether the curve and strip exist before Configure fills them. Place then makes the end copies,
 * MoveEnds puts them back on a changed curve, and Remove clears them. The functions keep no state:
 * the caller owns the references and passes them in.
 */
#include "game/scenery/detail/RoadEnds.h"

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/level/LevelLoader.h"
#include "engine/level/Template.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"

#include <cstdint>

namespace game::roads {

// Seed 1 with id 5 gives 0x0000000100000005. Both go through uint32 first, so a negative id cannot
// spread its sign bits into the seed's half.
eng::Random Stream(int seed, int objectId) {
    // Seed in the high half, id in the low half: two roads of one seed differ, and one road's
    // stream never depends on which others exist.
    const std::uint64_t mixed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) << 32) |
                                static_cast<std::uint32_t>(objectId);
    return eng::Random(mixed);
}

void Configure(eng::CurvePath& path, eng::RoadStrip& strip, std::vector<eng::Vec3> anchors, const Shape& shape) {
    path.CreatePath(std::move(anchors));
    path.globalNormalsAngle = shape.normalsAngle;
    path.autoControlLength = shape.controlLength;
    path.maxAngleError = shape.maxAngleError;
    strip.flattenSurface = true;
    strip.textureTiling = shape.tiling;
    strip.roadWidth = shape.width;
}

// Reports one problem at a time, the curve before the strip.
std::string MissingParts(const eng::Component& generator) {
    if (!generator.object().GetComponent<eng::CurvePath>()) return "components: a CurvePath on the road's object";
    if (!generator.object().GetComponent<eng::RoadStrip>()) return "components: a RoadStrip on the road's object";
    return "";
}

void MoveTo(eng::SceneObject& object, const eng::CurvePath& path, float distance) {
    object.transform().SetPositionAndRotation(path.GetPointAtDistance(distance), path.GetRotationAtDistance(distance));
}

eng::Ref<eng::SceneObject> Place(eng::Component& generator, const eng::TemplateRef& prefab, const eng::CurvePath& path,
                                 float distance) {
    if (!prefab) return {};
    // The copy becomes a child of the generator's object, and Remove relies on that parent to
    // recognise it.
    eng::SceneObject& copy = eng::Instantiate(generator.runtime(), *prefab, &generator.object());
    MoveTo(copy, path, distance);
    return copy.ref();
}

void MoveEnds(const eng::Ref<eng::SceneObject>& start, const eng::Ref<eng::SceneObject>& finish, const eng::CurvePath& path) {
    if (eng::SceneObject* s = start.get()) MoveTo(*s, path, 0);
    if (eng::SceneObject* f = finish.get()) MoveTo(*f, path, path.length());
}

// Must run after MoveEnds or Place, which set the whole rotation and bring the roll back. Angles
// of (10, 45, 90) become (10, 45, 0).
void AdjustRotations(const eng::Ref<eng::SceneObject>& start, const eng::Ref<eng::SceneObject>& finish) {
    for (eng::SceneObject* o : {finish.get(), start.get()}) {
        if (!o) continue;
        eng::Vec3 e = o->transform().eulerAngles();
        e.z = 0;
        o->transform().SetEulerAngles(e);
    }
}

void Remove(eng::Component& generator, eng::Ref<eng::SceneObject>& start, eng::Ref<eng::SceneObject>& finish) {
    for (eng::Ref<eng::SceneObject>* placed : {&start, &finish}) {
        eng::SceneObject* o = placed->get();
        if (o && o->parent() == &generator.object()) generator.scene().Destroy(*o);
        // The reference is cleared even when the object was kept, so a copy moved under another
        // parent stays in the level and is no longer tracked.
        placed->reset();
    }
}

}  // namespace game::roads

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/FieldBinder.h"

namespace eng {
class CurvePath;
}

namespace game {

// A level-building tool that lays a road along the CurvePath of its object. Subclasses say
// how the anchors are made.
class PathGeneratorBase : public eng::Component {
public:
    // [Units: m] [Limit: > 0] Length of the road along its main direction (local z).
    float pathLenght = 100;
    eng::TemplateRef startPrefab;   // placed at the start of the road
    eng::TemplateRef finishPrefab;  // placed at its end
    eng::Ref<eng::CurvePath> pathCreator;  // looked up on this object by a generation

    virtual void GeneratePath() = 0;
    virtual void SpawnStart() {}
    virtual void SpawnFinish() {}
    // The path at distance 0 and at pathLenght (clamped to the path's end), in world space.
    // The end point is where a road of exactly pathLenght would end: short of the real end of
    // a road that wanders longer.
    virtual eng::Vec3 GetStartPoint() const;
    virtual eng::Quat GetStartRotation() const;
    virtual eng::Vec3 GetEndPoint() const;
    virtual eng::Quat GetEndRotation() const;

    void Fields(eng::FieldBinder& b) override;
};

}  // namespace game

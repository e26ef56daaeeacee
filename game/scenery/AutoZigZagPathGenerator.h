#pragma once

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/FieldBinder.h"
#include "game/scenery/RoadGenerator.h"

#include <vector>

namespace eng {
class CurvePath;
}

namespace game {

// A road of straight legs, alternately forward (local +z) and sideways (±x, by chance), whose
// corners are rounded by arcs.
class AutoZigZagPathGenerator : public eng::Component, public RoadGenerator {
public:
    // Past these a road is a typing slip: a thousand corners make a maze no park lays, and a
    // hundred points round a corner finer than its strip can show. Together they bound a road
    // to about a hundred thousand anchors.
    static constexpr int kMaxCorners = 1000;
    static constexpr int kMaxArcPoints = 100;

    float pathLenght = 100;     // [Units: m] [Limit: > 0] sum of the straight legs
    int amountOfPoints = 5;     // [Limit: 2 .. kMaxCorners] corners, both ends included
    float roadWidth = 3;        // [Units: m] [Limit: > 0]
    float cornerAngle = 90;     // [Units: degrees] swept by each corner arc
    bool useY = false;          // vary the height from leg to leg (heights add up)
    float yRandomness = 0;      // [Units: m] [Limit: >= 0] largest height change of a leg
    int cornerBewelResolution = 10;  // [Limit: 1 .. kMaxArcPoints] points per corner arc
    // [Units: m] [Limit: 0 .. half an inner leg, and at most a whole end leg] Radius of each
    // corner arc: any larger and neighbouring arcs overlap, folding the road back on itself.
    float cornerBewelRadius = 5;
    eng::TemplateRef startPrefab;
    eng::TemplateRef finishPrefab;
    eng::Ref<eng::SceneObject> previousStartPrefab;
    eng::Ref<eng::SceneObject> previousFinishPrefab;
    std::vector<eng::Vec3> beweledPathPoints;  // the anchors handed to the path, rebuilt each time
    bool useStartAndFinish = false;

    std::vector<eng::Vec3> GeneratePoints();
    void PathPointsWithBewel(const std::vector<eng::Vec3>& corners);
    // cornerBewelResolution + 1 points of the arc rounding `corner`; all at the origin when the
    // road goes straight on through it.
    std::vector<eng::Vec3> GenerateBewelPoints(const eng::Vec3& prevCorner, const eng::Vec3& corner,
                                               const eng::Vec3& nextCorner) const;

    void GeneratePath() override;
    void UpdateStartAndFinish() override;
    void RemovePreviousStartAndFinish() override;

    std::string Problem() const override;
    eng::Ref<eng::SceneObject> placedStart() const override { return previousStartPrefab; }
    eng::Ref<eng::SceneObject> placedFinish() const override { return previousFinishPrefab; }
    const eng::TemplateRef& startTemplate() const override { return startPrefab; }
    const eng::TemplateRef& finishTemplate() const override { return finishPrefab; }

    void Fields(eng::FieldBinder& b) override;

private:
    void InitializePath();
    eng::Random stream_;
};

}  // namespace game

#pragma once

#include "engine/core/Random.h"
#include "game/scenery/PathGeneratorBase.h"
#include "game/scenery/RoadGenerator.h"

#include <vector>

namespace game {

// A gently wandering road: anchors evenly spaced along local z, each pushed sideways and up
// or down by a fresh random offset (offsets do not add up from anchor to anchor).
class AutoPathGenerator : public PathGeneratorBase, public RoadGenerator {
public:
    // A road of this many anchors has one every few centimetres over a park's length: more is
    // a typing slip, and would only cost the memory to hold them.
    static constexpr int kMaxPoints = 1000;

    int amountOfPoints = 5;   // [Limit: 2 .. kMaxPoints] anchors, both ends included
    float roadWidth = 3;      // [Units: m] [Limit: > 0]
    float xRandomness = 0;    // [Units: m] [Limit: >= 0] largest sideways offset of an anchor
    float yRandomness = 0;    // [Units: m] [Limit: >= 0] largest height offset of an anchor
    eng::Ref<eng::SceneObject> previousStartPrefab;
    eng::Ref<eng::SceneObject> previousFinishPrefab;
    bool useStartAndFinish = false;

    std::vector<eng::Vec3> GeneratePoints();
    void GeneratePath() override;
    void UpdateStartAndFinish() override;
    void RemovePreviousStartAndFinish() override;
    // Places copies of the templates at the two ends of the vertex path, as the zigzag road
    // does: without them a wandering road with useStartAndFinish on would have no ends at all.
    void SpawnStart() override;
    void SpawnFinish() override;

    std::string Problem() const override;
    eng::Ref<eng::SceneObject> placedStart() const override { return previousStartPrefab; }
    eng::Ref<eng::SceneObject> placedFinish() const override { return previousFinishPrefab; }
    const eng::TemplateRef& startTemplate() const override { return startPrefab; }
    const eng::TemplateRef& finishTemplate() const override { return finishPrefab; }

    void Fields(eng::FieldBinder& b) override;

private:
    void InitializePath(std::vector<eng::Vec3> anchors);
    eng::Random stream_;
};

}  // namespace game

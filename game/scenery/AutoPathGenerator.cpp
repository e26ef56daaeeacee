/*
 * Builds a wandering road on request: checks the settings, draws random anchors, shapes the
 * object's curve path and road strip from them and, if asked, stands a copy of a template at each
 * end. GeneratePath drives all this and does nothing while Problem() reports anything. The path
 * must be configured before the ends are placed, since they are positioned by distance along it.
 * UpdateStartAndFinish moves ends already placed without drawing a new road.
 */
#include "game/scenery/AutoPathGenerator.h"

#include "engine/core/SceneObject.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"
#include "engine/path/VertexPath.h"
#include "game/scenery/detail/RoadEnds.h"

#include <string>

namespace game {

namespace {
// A wandering road bends gently between far-apart anchors: handles of 0.3 of the neighbour
// distance round each bend without overshooting it.
constexpr float kControlLength = 0.3f;
// Normals turned up from the sideways axis, so what stands on the road stands upright.
constexpr float kUprightNormals = 90;
}  // namespace

// Returns the first problem met, or an empty string when the road can be generated.
std::string AutoPathGenerator::Problem() const {
    if (amountOfPoints < 2) return "amountOfPoints: at least 2 anchors, for a road with two ends";
    if (amountOfPoints > kMaxPoints) return "amountOfPoints: at most " + std::to_string(kMaxPoints) + " anchors";
    // The negated test also rejects NaN, which fails every ordered comparison; the checks below do
    // the same.
    if (!(pathLenght > 0)) return "pathLenght: a length above 0 m";
    if (!(roadWidth > 0)) return "roadWidth: a width above 0 m";
    if (!(xRandomness >= 0)) return "xRandomness: an offset of 0 m or more";
    if (!(yRandomness >= 0)) return "yRandomness: an offset of 0 m or more";
    if (useStartAndFinish && (!startPrefab || !finishPrefab))
        return "useStartAndFinish: startPrefab and finishPrefab set to templates, to place at the ends";
    return roads::MissingParts(*this);
}

std::vector<eng::Vec3> AutoPathGenerator::GeneratePoints() {
    // Anchor 0 keeps this zero, so the road starts at the local origin; a negative count gives an
    // empty list.
    std::vector<eng::Vec3> points(static_cast<std::size_t>(std::max(amountOfPoints, 0)), eng::Vec3(0));
    // A pathLenght of 100 with 5 anchors gives a spacing of 25, so z runs 0, 25, 50, 75, 100.
    // Random offsets come on top and make the road itself longer than pathLenght.
    const float spacing = amountOfPoints > 1 ? pathLenght / static_cast<float>(amountOfPoints - 1) : 0.0f;
    for (int i = 1; i < amountOfPoints; ++i) {
        const float x = stream_.Range(-xRandomness, xRandomness);
        const float y = stream_.Range(-yRandomness, yRandomness);
        points[static_cast<std::size_t>(i)] = eng::Vec3(x, y, spacing * static_cast<float>(i));
    }
    return points;
}

void AutoPathGenerator::GeneratePath() {
    if (!Problem().empty()) return;
    // A new stream for each generation, so earlier draws do not carry over into this road.
    stream_ = roads::Stream(seed, object().id());
    InitializePath(GeneratePoints());
}

void AutoPathGenerator::InitializePath(std::vector<eng::Vec3> anchors) {
    pathCreator = object().GetComponent<eng::CurvePath>()->RefAs<eng::CurvePath>();
    roads::Configure(*pathCreator, *object().GetComponent<eng::RoadStrip>(), std::move(anchors),
                     {kUprightNormals, kControlLength, eng::VertexPath::kDefaultMaxAngleError, roadWidth, pathLenght});
    // The old copies have to go first: the spawns below overwrite the references that Remove needs
    // to find them.
    RemovePreviousStartAndFinish();
    if (useStartAndFinish) {
        SpawnStart();
        SpawnFinish();
        roads::AdjustRotations(previousStartPrefab, previousFinishPrefab);
    }
}

void AutoPathGenerator::SpawnStart() { previousStartPrefab = roads::Place(*this, startPrefab, *pathCreator, 0); }

void AutoPathGenerator::SpawnFinish() {
    previousFinishPrefab = roads::Place(*this, finishPrefab, *pathCreator, pathCreator->length());
}

void AutoPathGenerator::UpdateStartAndFinish() {
    const auto* path = object().GetComponent<eng::CurvePath>();
    if (!path) return;
    roads::MoveEnds(previousStartPrefab, previousFinishPrefab, *path);
    roads::AdjustRotations(previousStartPrefab, previousFinishPrefab);
}

void AutoPathGenerator::RemovePreviousStartAndFinish() { roads::Remove(*this, previousStartPrefab, previousFinishPrefab); }

void AutoPathGenerator::Fields(eng::FieldBinder& b) {
    PathGeneratorBase::Fields(b);
    b.Field("amountOfPoints", amountOfPoints);
    b.Field("roadWidth", roadWidth);
    b.Field("xRandomness", xRandomness);
    b.Field("yRandomness", yRandomness);
    b.Field("previousStartPrefab", previousStartPrefab);
    b.Field("previousFinishPrefab", previousFinishPrefab);
    b.Field("useStartAndFinish", useStartAndFinish);
    b.Field("seed", seed);
    b.Operation("GeneratePath", [this] { GeneratePath(); });
    b.Operation("UpdateStartAndFinish", [this] { UpdateStartAndFinish(); });
}

}  // namespace game

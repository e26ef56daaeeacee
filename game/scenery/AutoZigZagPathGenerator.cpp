/*
 * Builds a zigzag road in three steps: random corners joined by straight legs, an arc of points in
 * place of each inner corner, then the object's curve path and road strip configured from the
 * result. GeneratePath runs the steps in that order, and only when Problem() returns an empty
 * string. The rounded anchors stay in beweledPathPoints, which each run rebuilds. Start and finish
 * copies are placed last because their positions are read off the finished path, and
 * UpdateStartAndFinish can later move them without generating again.
 */
#include "game/scenery/AutoZigZagPathGenerator.h"

#include "engine/core/SceneObject.h"
#include "engine/path/CurvePath.h"
#include "engine/path/RoadStrip.h"
#include "game/scenery/detail/RoadEnds.h"

#include <cmath>
#include <string>

namespace game {

namespace {
// The arcs already round the corners: handles this short keep the curve on the straight legs
// and on the arc points instead of bulging between them.
constexpr float kControlLength = 0.01f;
// The arcs are sampled by cornerBewelResolution; the vertex path needs few more points.
constexpr float kMaxAngleError = 45;
// Turns the normals from the sideways axis to upright, as on the wandering road.
constexpr float kUprightNormals = 90;
}  // namespace

std::string AutoZigZagPathGenerator::Problem() const {
    if (amountOfPoints < 2) return "amountOfPoints: at least 2 corners, for a road with two ends";
    if (amountOfPoints > kMaxCorners) return "amountOfPoints: at most " + std::to_string(kMaxCorners) + " corners";
    if (!(pathLenght > 0)) return "pathLenght: a length above 0 m";
    if (!(roadWidth > 0)) return "roadWidth: a width above 0 m";
    if (cornerBewelResolution < 1) return "cornerBewelResolution: at least 1 point per corner arc";
    if (cornerBewelResolution > kMaxArcPoints)
        return "cornerBewelResolution: at most " + std::to_string(kMaxArcPoints) + " points per corner arc";
    if (!(yRandomness >= 0)) return "yRandomness: a height change of 0 m or more";
    // The count was checked above, so this never divides by zero. The defaults, 100 m and 5
    // corners, give legs of 25 m.
    const float leg = pathLenght / static_cast<float>(amountOfPoints - 1);
    // A leg between two rounded corners gives half of itself to each arc; a leg at an end
    // gives all of itself to its one arc.
    const bool innerLeg = amountOfPoints >= 4;
    // With the default 25 m legs the radius may reach 12.5 m. With 3 corners over 100 m there is a
    // single arc between two 50 m legs, so it may reach 50 m.
    const float largest = innerLeg ? leg * 0.5f : leg;
    // Two corners make one straight leg with nothing to round, so no upper limit applies to the
    // radius then.
    if (!(cornerBewelRadius >= 0) || (amountOfPoints >= 3 && cornerBewelRadius > largest))
        return std::string("cornerBewelRadius: a radius from 0 to ") + (innerLeg ? "half of a leg (" : "a leg (") +
               std::to_string(largest) + " m), or the corner arcs overlap and the road folds back";
    if (useStartAndFinish && (!startPrefab || !finishPrefab))
        return "useStartAndFinish: startPrefab and finishPrefab set to templates, to place at the ends";
    return roads::MissingParts(*this);
}

std::vector<eng::Vec3> AutoZigZagPathGenerator::GeneratePoints() {
    std::vector<eng::Vec3> corners(static_cast<std::size_t>(std::max(amountOfPoints, 0)), eng::Vec3(0));
    const float a = amountOfPoints > 1 ? pathLenght / static_cast<float>(amountOfPoints - 1) : 0.0f;
    for (int i = 1; i < amountOfPoints; ++i) {
        // The height is drawn before the side, and only with useY on, so switching useY also
        // changes which draws decide the left and right turns.
        const float h = useY ? stream_.Range(-yRandomness, yRandomness) : 0.0f;
        eng::Vec3 offset(0, h, a);
        // Odd corners go forward and even ones sideways. With 25 m legs and useY off, (x, z) might
        // run (0, 0), (0, 25), (25, 25), (25, 50), (0, 50).
        if (i % 2 == 0) offset = eng::Vec3(stream_.Range(0, 2) == 0 ? -a : a, h, 0);
        corners[static_cast<std::size_t>(i)] = corners[static_cast<std::size_t>(i - 1)] + offset;
    }
    return corners;
}

// Finds the circle of radius cornerBewelRadius that touches both legs, then samples it from the
// incoming leg towards the outgoing one. The tests look only at x and z, so the legs must run
// along those axes.
std::vector<eng::Vec3> AutoZigZagPathGenerator::GenerateBewelPoints(const eng::Vec3& prev, const eng::Vec3& c,
                                                                    const eng::Vec3& next) const {
    const float r = cornerBewelRadius;
    struct Arc {
        float cx, cz, start, sweep;
    };
    // Where the road comes from and goes to picks the circle and where on it the arc begins;
    // the first case that fits wins.
    Arc arc{};
    bool found = true;
    // Take r = 5, a corner at (0, 25) reached from (0, 0) and left towards (25, 25): the fourth
    // case puts the centre at (5, 20) and starts at 180 degrees, which is (0, 20) on the incoming
    // leg. Sweeping -90 ends at (5, 25) on the outgoing one.
    if (prev.z > c.z && next.x > c.x) arc = {c.x + r, c.z + r, 180, +1};
    else if (prev.x > c.x && next.z > c.z) arc = {c.x + r, c.z + r, 270, -1};
    else if (prev.x > c.x && next.z < c.z) arc = {c.x + r, c.z - r, 90, +1};
    else if (prev.z < c.z && next.x > c.x) arc = {c.x + r, c.z - r, 180, -1};
    else if (prev.x < c.x && next.z < c.z) arc = {c.x - r, c.z - r, 90, -1};
    else if (prev.z < c.z && next.x < c.x) arc = {c.x - r, c.z - r, 0, +1};
    else if (prev.z > c.z && next.x < c.x) arc = {c.x - r, c.z + r, 0, -1};
    else if (prev.x < c.x && next.z > c.z) arc = {c.x - r, c.z + r, 270, +1};
    else found = false;

    const int n = std::max(cornerBewelResolution, 0);
    std::vector<eng::Vec3> points(static_cast<std::size_t>(n) + 1, eng::Vec3(0));
    if (!found) return points;
    for (int k = 0; k <= n; ++k) {
        const float theta = glm::radians(arc.start + arc.sweep * cornerAngle / static_cast<float>(n) * static_cast<float>(k));
        // The whole arc lies at the corner's height, so climbs and drops fall between the arcs.
        points[static_cast<std::size_t>(k)] = eng::Vec3(arc.cx + r * std::cos(theta), c.y, arc.cz + r * std::sin(theta));
    }
    return points;
}

void AutoZigZagPathGenerator::PathPointsWithBewel(const std::vector<eng::Vec3>& corners) {
    beweledPathPoints.clear();
    if (corners.empty()) return;
    beweledPathPoints.push_back(corners.front());
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        const std::vector<eng::Vec3> arc = GenerateBewelPoints(corners[i - 1], corners[i], corners[i + 1]);
        // The arc's last point is left out, so each inner corner adds exactly
        // cornerBewelResolution anchors. The defaults give 1 + 3 * 10 + 1 = 32 anchors for 5
        // corners.
        beweledPathPoints.insert(beweledPathPoints.end(), arc.begin(), arc.end() - 1);
    }
    // A lone corner was already added as the front and must not appear twice.
    if (corners.size() > 1) beweledPathPoints.push_back(corners.back());
}

void AutoZigZagPathGenerator::GeneratePath() {
    if (!Problem().empty()) return;
    stream_ = roads::Stream(seed, object().id());
    InitializePath();
}

void AutoZigZagPathGenerator::InitializePath() {
    auto& path = *object().GetComponent<eng::CurvePath>();
    PathPointsWithBewel(GeneratePoints());
    roads::Configure(path, *object().GetComponent<eng::RoadStrip>(), beweledPathPoints,
                     {kUprightNormals, kControlLength, kMaxAngleError, roadWidth, pathLenght});
    // Runs before the references are reassigned below, while they still name the copies of the
    // previous run.
    RemovePreviousStartAndFinish();
    if (useStartAndFinish) {
        previousStartPrefab = roads::Place(*this, startPrefab, path, 0);
        previousFinishPrefab = roads::Place(*this, finishPrefab, path, path.length());
        roads::AdjustRotations(previousStartPrefab, previousFinishPrefab);
    }
}

void AutoZigZagPathGenerator::UpdateStartAndFinish() {
    const auto* path = object().GetComponent<eng::CurvePath>();
    if (!path) return;
    roads::MoveEnds(previousStartPrefab, previousFinishPrefab, *path);
    roads::AdjustRotations(previousStartPrefab, previousFinishPrefab);
}

void AutoZigZagPathGenerator::RemovePreviousStartAndFinish() {
    roads::Remove(*this, previousStartPrefab, previousFinishPrefab);
}

void AutoZigZagPathGenerator::Fields(eng::FieldBinder& b) {
    b.Field("pathLenght", pathLenght);
    b.Field("amountOfPoints", amountOfPoints);
    b.Field("roadWidth", roadWidth);
    b.Field("cornerAngle", cornerAngle);
    b.Field("useY", useY);
    b.Field("yRandomness", yRandomness);
    b.Field("cornerBewelResolution", cornerBewelResolution);
    b.Field("cornerBewelRadius", cornerBewelRadius);
    b.Field("startPrefab", startPrefab);
    b.Field("finishPrefab", finishPrefab);
    b.Field("previousStartPrefab", previousStartPrefab);
    b.Field("previousFinishPrefab", previousFinishPrefab);
    b.Field("beweledPathPoints", beweledPathPoints);
    b.Field("useStartAndFinish", useStartAndFinish);
    b.Field("seed", seed);
    b.Operation("GeneratePath", [this] { GeneratePath(); });
    b.Operation("UpdateStartAndFinish", [this] { UpdateStartAndFinish(); });
}

}  // namespace game

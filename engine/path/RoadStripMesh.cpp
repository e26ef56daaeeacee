#include "engine/path/RoadStripMesh.h"

#include "engine/path/VertexPath.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// A dash covers this share of its stretch of road and this share of the road's width: reads
// as a centre line from the park camera's height.
constexpr float kDashLengthShare = 0.5f;
constexpr float kDashWidthShare = 0.08f;
// [Units: m] Markings float this far over the surface: above depth-buffer noise at the
// camera's distance, below anything a walker would notice.
constexpr float kMarkingLift = 0.01f;
// More dashes than this would be finer than the strip's own edges can show.
constexpr int kMaxDashes = 4096;

// Appends the band between two cross-sections; left and right of each are given.
void Band(TriangleMesh& m, const Vec3& l0, const Vec3& r0, const Vec3& up0, const Vec3& l1, const Vec3& r1, const Vec3& up1) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {l0, r0, l1, r1});
    m.normals.insert(m.normals.end(), {up0, up0, up1, up1});
    // Left-0, left-1, right-1 and left-0, right-1, right-0 face up for a road heading +z.
    m.indices.insert(m.indices.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
}

}  // namespace

RoadStripFrame RoadStripFrameAt(const Vec3& tangent, const Vec3& normal, bool flatten) {
    if (flatten) {
        Vec3 r = glm::cross(kUp, tangent);
        r = glm::length(r) > 1e-6f ? glm::normalize(r) : Vec3(1, 0, 0);
        return {r, kUp};
    }
    Vec3 r = glm::cross(normal, tangent);
    r = glm::length(r) > 1e-6f ? glm::normalize(r) : Vec3(1, 0, 0);
    return {r, glm::normalize(glm::cross(tangent, r))};
}

RoadStripMeshes BuildRoadStrip(const VertexPath& path, const RoadStripSettings& s) {
    RoadStripMeshes out;
    const std::size_t n = path.points().size();
    if (n < 2 || !(s.width > 0)) return out;
    const float half = s.width * 0.5f;

    // One cross-section per vertex, shared by the quads either side of it.
    std::vector<Vec3> left(n), right(n), up(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RoadStripFrame f = RoadStripFrameAt(path.tangents()[i], path.normals()[i], s.flatten);
        const Vec3 c = path.points()[i] + f.up * s.lift;
        left[i] = c - f.right * half;
        right[i] = c + f.right * half;
        up[i] = f.up;
    }
    out.surface.positions.reserve(4 * (n - 1));
    for (std::size_t i = 0; i + 1 < n; ++i) Band(out.surface, left[i], right[i], up[i], left[i + 1], right[i + 1], up[i + 1]);

    const int dashes = std::clamp(static_cast<int>(std::lround(std::max(s.tiling, 0.0f))), 0, kMaxDashes);
    if (dashes == 0) return out;
    const float stretch = path.length() / static_cast<float>(dashes);
    const float dashHalfWidth = half * kDashWidthShare;
    for (int k = 0; k < dashes; ++k) {
        const float mid = (static_cast<float>(k) + 0.5f) * stretch;
        const float d0 = mid - stretch * kDashLengthShare * 0.5f;
        const float d1 = mid + stretch * kDashLengthShare * 0.5f;
        Vec3 l[2], r[2], u[2];
        const float at[2] = {d0, d1};
        for (int e = 0; e < 2; ++e) {
            const RoadStripFrame f = RoadStripFrameAt(path.TangentAtDistance(at[e]), path.NormalAtDistance(at[e]), s.flatten);
            const Vec3 c = path.PointAtDistance(at[e]) + f.up * (s.lift + kMarkingLift);
            l[e] = c - f.right * dashHalfWidth;
            r[e] = c + f.right * dashHalfWidth;
            u[e] = f.up;
        }
        Band(out.markings, l[0], r[0], u[0], l[1], r[1], u[1]);
    }
    return out;
}

}  // namespace eng

/*
 * Checks how a scene is sorted into the lists of a render frame: opaque instances by shape kind,
 * those that only cast shadows, blended ones in drawing order, and meshes. Each test loads a tiny
 * level, builds one frame and reads the counts, positions and colours back from it. Most levels
 * place objects along the +Z view axis, so an instance's z tells which object it came from.
 */
#include "RenderFixture.h"

#include "engine/render/RenderShape.h"

namespace app::test {
namespace {

using eng::ShapeKind;

// Every opaque instance of a kind, whichever pass group it went to.
std::size_t Instances(const RenderFrame& f, ShapeKind kind) {
    // An instance sits in one of three groups, so a count from f.opaque alone would miss those
    // that only cast shadows or receive none.
    const int k = KindIndex(kind);
    return f.shadowOnly[k].size() + f.opaque[k].size() + f.opaqueUnshadowed[k].size();
}

// The renderer issues one call per kind and pass, so the kinds in use bound the calls.
int KindsInUse(const RenderFrame& f) {
    int n = 0;
    // Turns the index back into a kind, which relies on KindIndex giving that same number again.
    for (int k = 0; k < kShapeKindCount; ++k) n += Instances(f, static_cast<ShapeKind>(k)) > 0 ? 1 : 0;
    return n;
}

// The parameter is the number of figures.
class CrowdDraw : public RenderFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CrowdDraw, BatchesByKindStayTheSameWhateverTheCrowd) {
    json objects = {CameraObject(), {{"id", 2}, {"name", "Kiosk"}, {"position", {0, 0, 8}}, {"render", {{"shape", "Box"}}}}};
    const int crowd = GetParam();
    // Rows of ten, 0.6 apart, starting 10 in front of the camera: figure 23 stands at x = -3 + 0.6
    // * 3 = -1.2 and z = 10 + 0.6 * 2 = 11.2. Even 300 figures stay inside the view, which the
    // zero culled count below depends on.
    for (int i = 0; i < crowd; ++i) objects.push_back(Figure(100 + i, {-3 + 0.6f * (i % 10), 0, 10 + 0.6f * (i / 10)}));
    Load(objects);
    const RenderFrame& f = Build();

    // Boxes and spheres only: the kiosk and the figures' parts share them.
    EXPECT_EQ(KindsInUse(f), 2);
    EXPECT_EQ(f.figures, crowd);
    EXPECT_EQ(f.culled, 0);
    // Legs in two parts, shoes, body, arms and hands; a head and its hair.
    EXPECT_EQ(Instances(f, ShapeKind::Box), 1 + 11u * crowd);
    EXPECT_EQ(Instances(f, ShapeKind::Sphere), 2u * crowd);
}

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdDraw, ::testing::Values(1, 20, 300));

TEST_F(RenderFixture, SolidsOutOfViewDrawOnlyWhereTheirShadowsCanReachIt) {
    // The camera looks along +Z from the origin; the sun shines straight down on the focus.
    auto box = [](int id, eng::Vec3 at) {
        return json{{"id", id}, {"name", "Box" + std::to_string(id)}, {"position", {at.x, at.y, at.z}}, {"render", {{"shape", "Box"}}}};
    };
    // One box for each outcome: in view at z = 10, out of view but near enough to cast into it at
    // -5, and too far behind for either at -400.
    Load({CameraObject(), {{"id", 2}, {"name", "Sun"}, {"components", {{{"type", "Environment"}, {"sunDirection", {0, -1, 0}}}}}},
          box(3, {0, 0, 10}), box(4, {0, 0, -5}), box(5, {0, 0, -400})});
    const RenderFrame& f = Build();
    ASSERT_EQ(f.opaque[KindIndex(ShapeKind::Box)].size(), 1u);
    EXPECT_EQ(PositionOf(f.opaque[KindIndex(ShapeKind::Box)][0]).z, 10);
    ASSERT_EQ(f.shadowOnly[KindIndex(ShapeKind::Box)].size(), 1u) << "just behind the camera, inside the sun's square";
    EXPECT_EQ(PositionOf(f.shadowOnly[KindIndex(ShapeKind::Box)][0]).z, -5);
    // Only the farthest box counts as culled; one kept for its shadow does not.
    EXPECT_EQ(f.culled, 1);
}

TEST_F(RenderFixture, AChangedMaterialDrawsWithItsOwnColourAndBlending) {
    // The object holding the shared material is inactive, yet A and B must still find the material
    // by name.
    Load({CameraObject(),
          {{"id", 2}, {"name", "Library"}, {"active", false}, {"components", {{{"type", "SharedMaterial"}, {"name", "Paint"}, {"color", {1, 0, 0, 1}}}}}},
          {{"id", 3}, {"name", "A"}, {"position", {0, 0, 5}}, {"render", {{"shape", "Box"}, {"material", "Paint"}}}},
          {{"id", 4}, {"name", "B"}, {"position", {1, 0, 5}}, {"render", {{"shape", "Box"}, {"material", "Paint"}}}}});
    // Changes B's material only. A names the same shared one and has to stay opaque red, which the
    // checks on the opaque list confirm.
    eng::Material& own = t.scene().FindById(4)->GetComponent<eng::RenderShape>()->material();
    own.color.a = 0.5f;
    own.SetTransparent(true);

    const RenderFrame& f = Build();
    ASSERT_EQ(f.opaque[KindIndex(ShapeKind::Box)].size(), 1u);
    EXPECT_EQ(PositionOf(f.opaque[KindIndex(ShapeKind::Box)][0]).x, 0);
    EXPECT_EQ(ColorOf(f.opaque[KindIndex(ShapeKind::Box)][0]), eng::Vec4(1, 0, 0, 1));
    ASSERT_EQ(f.blended.size(), 1u);
    EXPECT_EQ(ColorOf(f.blended[0]), eng::Vec4(1, 0, 0, 0.5f));
    ASSERT_EQ(f.blendedRuns.size(), 1u);
    // A transparent surface must not write depth, or it would hide blended surfaces drawn after it
    // that lie behind it.
    EXPECT_FALSE(f.blendedRuns[0].depthWrite);
}

TEST_F(RenderFixture, BlendedSurfacesDrawByQueueThenFarToNear) {
    auto glass = [](int id, float z, const char* shape, int queue = 0) {
        return json{{"id", id},
                    {"name", "Glass" + std::to_string(id)},
                    {"position", {0, 0, z}},
                    {"render", {{"shape", shape}, {"color", {1, 1, 1, 0.5}}, {"blended", true}, {"queue", queue}}}};
    };
    // Loaded out of depth order on purpose, so the expected order can only come from sorting.
    Load({CameraObject(), glass(2, 5, "Sphere"), glass(3, 20, "Sphere"), glass(4, 10, "Box"), glass(5, 30, "Sphere", 4000),
          glass(6, 15, "Sphere")});
    const RenderFrame& f = Build();

    std::vector<float> order;
    for (const Instance& i : f.blended) order.push_back(PositionOf(i).z);
    // The queue outranks distance: the sphere at 30 is the farthest but has queue 4000, so it
    // comes after all those with queue 0.
    EXPECT_EQ(order, (std::vector<float>{20, 15, 10, 5, 30}));
    // Neighbours of one kind share a call; the box between them splits the spheres.
    ASSERT_EQ(f.blendedRuns.size(), 3u);
    // The runs cover 20 and 15, then the box at 10, then 5 and 30. The last starts at index 3 and
    // joins two queues, since its spheres are still neighbours in the list.
    EXPECT_EQ(f.blendedRuns[0].count, 2);
    EXPECT_EQ(f.blendedRuns[1].kind, ShapeKind::Box);
    EXPECT_EQ(f.blendedRuns[2].first, 3);
}

TEST_F(RenderFixture, AFigureStandsInForTheCharactersPlaceholderShape) {
    json character = Figure(2, {0, 0, 5});
    character["render"] = {{"shape", "Capsule"}, {"size", {0.3, 1.8, 0.3}}};
    Load({CameraObject(), character, {{"id", 3}, {"name", "Prop"}, {"render", {{"shape", "Capsule"}}}}});
    const RenderFrame& f = Build();
    // The one capsule left is the prop's; the character's own is replaced by the figure's parts.
    EXPECT_EQ(f.opaque[KindIndex(ShapeKind::Capsule)].size(), 1u);
    EXPECT_EQ(f.figures, 1);
}

TEST_F(RenderFixture, ShapesAreSizedAsTheirDataSays) {
    Load({CameraObject(),
          {{"id", 2}, {"name", "Ring"}, {"position", {0, 0, 5}}, {"render", {{"shape", "Ring"}, {"size", {4, 0, 2}}, {"innerRatio", 0.7}}}},
          {{"id", 3}, {"name", "Pill"}, {"position", {0, 0, 5}}, {"render", {{"shape", "Capsule"}, {"size", {0.5, 3, 0}}}}},
          {{"id", 4}, {"name", "Ball"}, {"position", {0, 0, 5}}, {"render", {{"shape", "Sphere"}, {"size", {2, 9, 9}}, {"center", {0, 1, 0}}}}}});
    const RenderFrame& f = Build();
    const Instance& ring = f.opaque[KindIndex(ShapeKind::Ring)].at(0);
    // Elements 0 and 10 of the matrix are the x and z scales, and a ring takes its full width and
    // depth there. The inner ratio travels separately in morph.
    EXPECT_FLOAT_EQ(ring.model[0], 4);
    EXPECT_FLOAT_EQ(ring.model[10], 2);
    EXPECT_FLOAT_EQ(ring.morph[0], 0.7f);
    // Radius 0.5 halves; the straight part between them is 3 - 2 * 0.5 = 2 m, 1 m each way.
    const Instance& pill = f.opaque[KindIndex(ShapeKind::Capsule)].at(0);
    EXPECT_FLOAT_EQ(pill.model[5], 0.5f);
    // The fourth emissive value carries the capsule's stretch in radii, so it is multiplied by the
    // radius to get metres: 2 * 0.5 = 1.
    EXPECT_FLOAT_EQ(pill.emissive[3] * pill.model[5], 1.0f);
    const Instance& ball = f.opaque[KindIndex(ShapeKind::Sphere)].at(0);
    // Only x of a sphere's size is used, as its radius; the two nines must have no effect.
    EXPECT_FLOAT_EQ(ball.model[5], 2);
    EXPECT_FLOAT_EQ(PositionOf(ball).y, 1);
}

}  // namespace
}  // namespace app::test

namespace app::test {
namespace {

// A road is drawn from its own triangles: the strip in its colour, the markings lighter, and
// nothing once it is out of view.
TEST_F(RenderFixture, ARoadStripDrawsItsSurfaceAndLighterMarkings) {
    auto road = [](int id, float z) {
        return json{{"id", id},
                    {"name", "Road" + std::to_string(id)},
                    {"position", {0, 0, z}},
                    {"components",
                     {{{"type", "CurvePath"}, {"anchors", {{0, 0, 0}, {2, 0, 6}, {0, 0, 12}}}},
                      {{"type", "RoadStrip"}, {"roadWidth", 3}, {"textureTiling", 6}, {"flattenSurface", true}},
                      {{"type", "RenderShape"}, {"shape", "Mesh"}, {"color", {0.4, 0.3, 0.2}}}}}};
    };
    // The second road lies far behind the camera, so it adds to the culled count and gives no
    // meshes.
    Load({CameraObject(), road(2, 5), road(3, -300)});
    const RenderFrame& f = Build();
    ASSERT_EQ(f.meshes.size(), 2u);
    EXPECT_EQ(f.culled, 1);
    // The surface comes first in the list and its markings second.
    EXPECT_GT(f.meshes[0].mesh->triangleCount(), 4u);
    EXPECT_EQ(f.meshes[1].mesh->triangleCount(), 12u);
    EXPECT_FLOAT_EQ(f.meshes[0].instance.color[0], 0.4f);
    // The markings' red has to be clearly above the surface's 0.4.
    EXPECT_GT(f.meshes[1].instance.color[0], 0.6f);
    EXPECT_EQ(PositionOf(f.meshes[0].instance).z, 5);
    // A shape of kind Mesh must not also be drawn as one of the stock shapes.
    for (int k = 0; k < kShapeKindCount; ++k) EXPECT_TRUE(f.opaque[k].empty()) << "kind " << k;
}

}  // namespace
}  // namespace app::test

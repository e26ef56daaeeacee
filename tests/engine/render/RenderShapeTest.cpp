/*
 * Loads small JSON levels and checks how their materials are resolved, what reaches the draw list
 * and the navigation shape, and which errors bad data gives. A level goes through the loader into
 * components of the runtime's scene, and the tests then read those components by object name. The
 * render component types must be registered before a level is loaded; the fixture does this for
 * its own runtime, and the test that makes a runtime for each case repeats it. Several tests start
 * from the same level, in which two boxes share a library material and a lamp has an inline one.
 */
#include "engine/core/ShapeProvider.h"
#include "engine/level/LevelError.h"
#include "engine/level/LevelLoader.h"
#include "engine/render/DrawList.h"
#include "engine/render/Environment.h"
#include "engine/render/SharedMaterial.h"
#include "engine/render/RenderModule.h"
#include "engine/render/RenderShape.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

// Wraps the objects in the header of a level. Error paths such as /objects/1/render count
// positions in this array from 0, not ids.
json Level(json objects) { return {{"format", 1}, {"scene", "Render"}, {"objects", std::move(objects)}}; }

// A level material library with one entry, two objects sharing it and one inline.
json SharedLevel() {
    // The library object is inactive, yet A and B still find Grass by name, so a material does not
    // need an active owner. Grass gives three colour components and is read back as (0, 1, 0, 1):
    // a missing alpha becomes 1.
    return Level(json::array({
        {{"id", 1}, {"name", "Library"}, {"active", false},
         {"components", json::array({{{"type", "SharedMaterial"}, {"name", "Grass"}, {"color", {0, 1, 0}}}})}},
        {{"id", 2}, {"name", "A"}, {"render", {{"shape", "Box"}, {"material", "Grass"}}}},
        {{"id", 3}, {"name", "B"}, {"render", {{"shape", "Box"}, {"material", "Grass"}}}},
        {{"id", 4}, {"name", "Lamp"}, {"position", {0, 2, 0}},
         {"render", {{"shape", "Cylinder"}, {"size", {0.2, 3, 0.2}}, {"color", {1, 0, 0, 0.5}}, {"blended", true}}}},
    }));
}

class RenderTest : public ::testing::Test {
protected:
    TestRuntime t;
    void SetUp() override { RegisterRenderComponents(t.runtime.registry()); }
    // The name must belong to an object that has a RenderShape, because neither lookup is checked
    // before it is dereferenced.
    RenderShape& Shape(const char* name) { return *t.scene().FindByName(name)->GetComponent<RenderShape>(); }
    // Gives the loader's message, or "no error" when the level loads, so that a search for the
    // expected message then fails and the test reports it.
    std::string ErrorOf(const json& level) {
        try {
            t.LoadLevel(level, "levels/Render.json");
        } catch (const LevelError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(RenderTest, WritingOneObjectsMaterialCopiesItAndLeavesTheOthersShared) {
    t.LoadLevel(SharedLevel());
    RenderShape& a = Shape("A");
    RenderShape& b = Shape("B");
    ASSERT_EQ(&a.renderMaterial(), &b.renderMaterial()) << "objects naming one material share its data";
    EXPECT_EQ(a.renderMaterial().color, Vec4(0, 1, 0, 1));

    // The first call to material() makes A's private copy. From then on renderMaterial() returns
    // that copy, while sharedMaterial() still returns the library's entry.
    a.material().color = Vec4(1, 0, 0, 1);
    a.material().SetTransparent(true);

    EXPECT_TRUE(a.hasOwnMaterial());
    EXPECT_EQ(a.renderMaterial().color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(a.renderMaterial().drawQueue(), Material::kBlendedQueue);
    EXPECT_EQ(a.sharedMaterial().color, Vec4(0, 1, 0, 1)) << "the shared entry is untouched";
    EXPECT_EQ(b.renderMaterial().color, Vec4(0, 1, 0, 1));
    EXPECT_FALSE(b.hasOwnMaterial());
    EXPECT_EQ(&b.renderMaterial(), &b.sharedMaterial());

    // A second write goes to the same copy, not a fresh one.
    Material* own = &a.material();
    a.material().color.a = 0.25f;
    EXPECT_EQ(&a.material(), own);
    EXPECT_FLOAT_EQ(a.renderMaterial().color.a, 0.25f);
}

TEST_F(RenderTest, ACopyOfALiveObjectLooksLikeItsOwnMaterial) {
    t.LoadLevel(SharedLevel());
    Shape("A").material().color = Vec4(0.2f, 0.3f, 0.4f, 1);
    // A's colour now differs from Grass, so the new object can only have it from A's own material,
    // not from looking the name up again.
    SceneObject& copy = Instantiate(t.runtime, *t.scene().FindByName("A"), Vec3(5, 0, 0), IdentityQuat());
    EXPECT_EQ(copy.GetComponent<RenderShape>()->renderMaterial().color, Vec4(0.2f, 0.3f, 0.4f, 1));

    // B was never written to, so its copy must point at the same shared data. Comparing addresses
    // shows that instantiating does not make a private material by itself.
    SceneObject& shared = Instantiate(t.runtime, *t.scene().FindByName("B"), Vec3(5, 0, 0), IdentityQuat());
    EXPECT_EQ(&shared.GetComponent<RenderShape>()->renderMaterial(), &Shape("B").renderMaterial());
}

TEST_F(RenderTest, InlineShorthandGivesShapeMaterialAndNavigationGeometry) {
    t.LoadLevel(SharedLevel());
    SceneObject& lamp = *t.scene().FindByName("Lamp");
    const RenderShape& r = Shape("Lamp");
    EXPECT_EQ(r.renderMaterial().color, Vec4(1, 0, 0, 0.5f));
    EXPECT_TRUE(r.renderMaterial().blended);
    EXPECT_EQ(r.renderMaterial().drawQueue(), Material::kBlendedQueue) << "queue 0 follows blending";

    // The navigation bake sees the shape without knowing about rendering.
    auto* provider = lamp.GetComponent<ShapeProvider>();
    ASSERT_NE(provider, nullptr);
    const ShapeDesc d = provider->LocalShape();
    EXPECT_EQ(d.kind, ShapeDesc::Kind::Cylinder);
    EXPECT_EQ(d.size, Vec3(0.2f, 3, 0.2f));
}

TEST_F(RenderTest, DrawListHoldsActiveShapesOpaqueFirst) {
    t.LoadLevel(SharedLevel());
    t.scene().FindByName("B")->SetActive(false);
    auto items = CollectDrawItems(t.scene());
    // Lamp, A and B have shapes and the library has none; with B inactive, two items remain.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].shape->object().name(), "A");
    EXPECT_EQ(items[1].shape->object().name(), "Lamp");
    // GLM matrices are stored by column, so world[3] is the translation and its y is the Lamp's
    // height of 2.
    EXPECT_FLOAT_EQ(items[1].world[3].y, 2.0f);

    // Blending alone would put A in the same queue as Lamp. One queue higher makes the order
    // certain: Lamp is drawn first, where A was before.
    Shape("A").material().SetTransparent(true);
    Shape("A").material().queue = Material::kBlendedQueue + 1;
    items = CollectDrawItems(t.scene());
    EXPECT_EQ(items[0].shape->object().name(), "Lamp");
}

TEST_F(RenderTest, BadMaterialDataIsALoadErrorAtItsPath) {
    // Each render block breaks one rule: an unknown material name, a shared name mixed with an
    // inline colour, an unknown shape, a negative size.
    const struct {
        json render;
        const char* expected;
    } cases[] = {
        {{{"material", "Lava"}}, "levels/Render.json: /objects/1/render/material: expected the name of a SharedMaterial of the level (none is named Lava)"},
        {{{"material", "Grass"}, {"color", {1, 1, 1, 0.5}}}, "/objects/1/render/material: expected a shared material name or inline"},
        {{{"shape", "Torus"}}, "/objects/1/render/shape: expected one of: Box, Cylinder, Cone, Sphere, Capsule, Plane, Ring"},
        {{{"size", {1, -1, 1}}}, "/objects/1/render/size: expected sizes >= 0"},
    };
    for (const auto& c : cases) {
        // A new runtime for each case keeps a failed load from influencing the next one.
        TestRuntime fresh;
        RegisterRenderComponents(fresh.runtime.registry());
        std::string error = "no error";
        try {
            fresh.LoadLevel(Level(json::array({
                                {{"id", 1}, {"components", json::array({{{"type", "SharedMaterial"}, {"name", "Grass"}}})}},
                                {{"id", 2}, {"render", c.render}},
                            })),
                            "levels/Render.json");
        } catch (const LevelError& e) {
            error = e.what();
        }
        // The match is on part of the message, so a case may leave out the file name. Index 1 in
        // the paths is the object with id 2, the second in the array.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.render.dump() << " gave: " << error;
    }
}

TEST_F(RenderTest, SharedMaterialsNeedANameAndTheFirstOfANameWins) {
    // This failed load and the good one below use the same runtime, so a level error must also
    // leave the runtime able to load again.
    EXPECT_NE(ErrorOf(Level(json::array({{{"id", 1}, {"components", json::array({{{"type", "SharedMaterial"}}})}}})))
                  .find("/objects/0/components/0/name: expected a material name"),
              std::string::npos);

    t.LoadLevel(Level(json::array({
        {{"id", 1},
         {"components", json::array({{{"type", "SharedMaterial"}, {"name", "Wood"}, {"color", {1, 0, 0}}},
                                     {{"type", "SharedMaterial"}, {"name", "Wood"}, {"color", {0, 0, 1}}}})}},
        {{"id", 2}, {"name", "Crate"}, {"render", {{"material", "Wood"}}}},
    })));
    EXPECT_EQ(Shape("Crate").renderMaterial().color, Vec4(1, 0, 0, 1));

    // Destroying the library leaves objects drawing with what they were given.
    t.runtime.Destroy(*t.scene().FindById(1));
    // Destruction is completed at the end of a frame, so a frame has to run before the next check
    // can show that Crate does not depend on the library.
    t.Frames(1);
    EXPECT_EQ(Shape("Crate").renderMaterial().color, Vec4(1, 0, 0, 1));
}

TEST_F(RenderTest, EnvironmentIsReadFromTheScene) {
    EXPECT_EQ(Environment::Find(t.scene()), nullptr);
    t.LoadLevel(Level(json::array({
        {{"id", 1}, {"components", json::array({{{"type", "Environment"}, {"sunDirection", {0, -2, 0}}, {"skyColor", {0, 0, 1}}}})}},
    })));
    const Environment* env = Environment::Find(t.scene());
    ASSERT_NE(env, nullptr);
    // The level gives a vector of length 2. Halving (0, -2, 0) is exact in floating point, so the
    // result can be compared without a tolerance.
    EXPECT_EQ(env->sunDirectionNormalized(), Vec3(0, -1, 0));
    EXPECT_EQ(env->skyColor, Vec3(0, 0, 1));
}

}  // namespace
}  // namespace eng::test

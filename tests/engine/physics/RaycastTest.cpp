#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <limits>
#include <optional>

namespace eng::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float maxDistance;
    const char* hit;  // object of the collider hit, or nullptr for a miss
    float distance;
};

// Along +Z from the origin: a trigger at z = 2, box Near (1 m) at z = 5, box Far at z = 10,
// and a lone box at z = 1000 off to the side at x = 50. A body's collider sits on a child
// at x = -5.
class RaycastTest : public PhysicsFixture, public ::testing::WithParamInterface<RayCase> {
protected:
    void SetUp() override {
        Load({Obj(1, "Zone", Vec3(0, 0, 2), {Box(Vec3(1), true)}),
              Obj(2, "Near", Vec3(0, 0, 5), {Box(Vec3(1))}),
              Obj(3, "Far", Vec3(0, 0, 10), {Box(Vec3(1))}),
              Obj(4, "Distant", Vec3(50, 0, 1000), {Box(Vec3(1))}),
              Obj(5, "Cart", Vec3(-5, 0, 5), {Kinematic()}, {Obj(6, "Hull", Vec3(0), {Box(Vec3(1))})})});
    }
};

TEST_P(RaycastTest, FirstSolidHit) {
    const RayCase& c = GetParam();
    const std::optional<RaycastHit> hit = Physics::Raycast(t.runtime, c.origin, c.direction, c.maxDistance);
    if (!c.hit) {
        EXPECT_FALSE(hit) << c.name;
        return;
    }
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->collider->object().name(), c.hit) << c.name;
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f) << c.name;
    EXPECT_NEAR(glm::dot(hit->normal, glm::normalize(c.direction)), -1, 1e-3f) << c.name;
    EXPECT_NEAR(glm::length(hit->point - (c.origin + glm::normalize(c.direction) * c.distance)), 0, 2e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    ::testing::Values(RayCase{"first of two, through a trigger", Vec3(0), Vec3(0, 0, 1), 100, "Near", 4.5f},
                      RayCase{"direction need not be unit", Vec3(0), Vec3(0, 0, 7), 100, "Near", 4.5f},
                      RayCase{"stops short", Vec3(0), Vec3(0, 0, 1), 4, nullptr, 0},
                      RayCase{"infinite reach", Vec3(50, 0, 0), Vec3(0, 0, 1), kInf, "Distant", 999.5f},
                      RayCase{"from behind", Vec3(0, 0, 20), Vec3(0, 0, -1), kInf, "Far", 9.5f},
                      RayCase{"a body's child collider", Vec3(-5, 0, 0), Vec3(0, 0, 1), kInf, "Hull", 4.5f},
                      RayCase{"zero direction", Vec3(0), Vec3(0), kInf, nullptr, 0},
                      RayCase{"not a number", Vec3(0), Vec3(0, std::nanf(""), 1), kInf, nullptr, 0},
                      RayCase{"nothing there", Vec3(0), Vec3(0, 1, 0), kInf, nullptr, 0}),
    [](const ::testing::TestParamInfo<RayCase>& param) {
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PhysicsFixture, RaycastSeesStaticCollidersWhereTheyAreNowAndAtTheirScale) {
    Load({Obj(1, "Wall", Vec3(0, 0, 5), {Box(Vec3(1))})});
    Find("Wall").transform().SetPosition(Vec3(0, 0, 8));
    Find("Wall").transform().SetLocalScale(Vec3(1, 1, 3));
    const auto hit = Physics::Raycast(t.runtime, Vec3(0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
}

// Objects are tested in the broadphase tree's order, not along the ray; whatever that order,
// the nearest of a long row is the answer (also with the far ones made first).
TEST_F(PhysicsFixture, RaycastFindsTheNearestOfARowWhateverOrderItWasMadeIn) {
    json row = json::array();
    for (int i = 0; i < 40; ++i) {
        const int z = 80 - 2 * i;  // made from the far end in
        row.push_back(Obj(i + 1, "Box" + std::to_string(z), Vec3(0, 0, float(z)), {Box(Vec3(1))}));
    }
    Load(std::move(row));
    for (const Vec3& origin : {Vec3(0, 0, -5), Vec3(0, 0.3f, 31.0f)}) {
        const auto hit = Physics::Raycast(t.runtime, origin, Vec3(0, 0, 1), kInf);
        ASSERT_TRUE(hit);
        const int nearest = origin.z < 0 ? 2 : 32;
        EXPECT_EQ(hit->collider->object().name(), "Box" + std::to_string(nearest));
        EXPECT_NEAR(hit->distance, float(nearest) - 0.5f - origin.z, 1e-3f);
    }
}

TEST(RaycastWithoutWorld, HitsNothingAndMakesNoWorld) {
    TestRuntime t;
    EXPECT_FALSE(Physics::Raycast(t.runtime, Vec3(0), Vec3(0, 0, 1)));
    EXPECT_EQ(t.runtime.FindSystem<PhysicsWorld>(), nullptr);
}

}  // namespace
}  // namespace eng::test

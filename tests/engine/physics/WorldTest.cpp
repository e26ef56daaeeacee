#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <map>

namespace eng::test {
namespace {

// Two levels by name: "Busy" (bodies resting in and on things, overlapping a zone) and
// "Quiet" (one static box).
class WorldTest : public PhysicsFixture {
protected:
    WorldTest() {
        levels_["Busy"] = Level({Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(20, 1, 20)), Listen()}),
                                 Obj(2, "Zone", Vec3(0), {Box(Vec3(4), true), Listen()}),
                                 Obj(3, "Crate", Vec3(0, 0.5f, 0), {Dynamic(), Box(Vec3(1)), Listen()}),
                                 Obj(4, "Walker", Vec3(1, 0, 0), {Kinematic(), Capsule(0.3f, 1.8f), Listen()},
                                     {Obj(5, "Sensor", Vec3(0), {Sphere(0.5f, true)})})});
        levels_["Quiet"] = Level({Obj(1, "Box", Vec3(0, 0, 5), {Box(Vec3(1))})});
        t.runtime.SetSceneSource([this](Runtime& rt, const std::string& name) {
            LevelLoader::LoadJson(rt, levels_.at(name), name + ".json");
        });
    }
    std::map<std::string, json> levels_;
};

TEST_F(WorldTest, SceneLoadEmptiesTheWorldWithoutNotifications) {
    t.runtime.LoadScene("Busy");
    Step(30);
    ASSERT_EQ(world().colliderCount(), 5u);
    Take();
    // Asked for from inside a notification; it happens at the end of that frame.
    Get<Listener>("Zone").onStay = [](Listener& self, Collider&) { self.runtime().LoadScene("Quiet"); };
    Step();
    Take();
    EXPECT_EQ(world().colliderCount(), 1u);
    EXPECT_EQ(world().bodyCount(), 0u);
    EXPECT_EQ(world().simulatedObjectCount(), 1u);
    Step(3);
    EXPECT_TRUE(Take().empty());
    const auto hit = Physics::Raycast(t.runtime, Vec3(0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Box");
}

TEST_F(WorldTest, RuntimeTornDownMidOverlapWithALeavePendingIsClean) {
    // Counts, outside the runtime, every leave heard once the crate is gone.
    auto crateGoneWith = [this](int& leaves) {
        auto rt = std::make_unique<TestRuntime>();
        RegisterPhysicsComponents(rt->runtime.registry());
        rt->runtime.registry().Add<Listener>("Listener");
        rt->LoadLevel(levels_["Busy"]);
        rt->runtime.RunFrames(10);
        for (Listener* l : rt->scene().FindAll<Listener>()) l->onLeave = [&leaves](Listener&, Collider&) { ++leaves; };
        rt->runtime.Destroy(*rt->scene().FindByName("Crate"));
        return rt;
    };
    int leavesOnNextStep = 0;
    crateGoneWith(leavesOnNextStep)->runtime.RunFrames(2);
    ASSERT_GT(leavesOnNextStep, 0) << "the crate's leaves were not pending; the setup tests nothing";

    int leavesInTeardown = 0;
    crateGoneWith(leavesInTeardown).reset();  // the queued leaves go nowhere, also under the sanitizers
    EXPECT_EQ(leavesInTeardown, 0);
}

TEST_F(WorldTest, BodiesAndCollidersComeAndGoWithTheirObjects) {
    t.runtime.LoadScene("Busy");
    Step();
    Find("Walker").SetActive(false);
    EXPECT_EQ(world().colliderCount(), 3u);
    EXPECT_EQ(world().bodyCount(), 1u);
    Find("Walker").SetActive(true);
    t.runtime.Destroy(Find("Crate"));
    EXPECT_EQ(world().colliderCount(), 4u);
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(world().simulatedObjectCount(), 4u);  // floor, zone, walker body, its sensor
}

}  // namespace
}  // namespace eng::test

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>

namespace eng::test {
namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class BodyTest : public PhysicsFixture {
protected:
    // A floor whose top is at y = 0.
    static json Floor() { return Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(40, 1, 40))}); }

    // A player-style capsule standing on the floor at `at`, walking at `speed` along `dir`
    // with MovePosition every step.
    void AddWalker(const Vec3& at, const Vec3& dir, float speed) {
        Load({Floor(), Obj(2, "Wall", Vec3(2.1f, 1.5f, 0), {Box(Vec3(0.2f, 3, 40))}),
              Obj(3, "Player", at,
                  {{{"type", "RigidBody"}, {"freezeRotationX", true}, {"freezeRotationY", true}, {"freezeRotationZ", true}},
                   Capsule(0.4f, 1.8f, Vec3(0, 0.9f, 0)), {{"type", "StepHook"}}})});
        Get<StepHook>("Player").fn = [dir, speed](StepHook& h) {
            auto& rb = *h.GetComponent<RigidBody>();
            rb.MovePosition(h.transform().position() + glm::normalize(dir) * speed * float(h.time().delta()));
        };
    }
};

TEST_F(BodyTest, CapsuleWalkingIntoAWallStopsAtItAndNeverTunnels) {
    AddWalker(Vec3(0), Vec3(1, 0, 0), 4);
    // The wall's face is at x = 2; the capsule's surface is 0.4 ahead of its origin.
    const float contactX = 2.0f - 0.4f;
    float previous = Find("Player").transform().position().x;
    int blockedSteps = 0;
    for (int i = 0; i < 100; ++i) {
        Step();
        const Vec3 p = Find("Player").transform().position();
        ASSERT_LT(p.x, contactX + 0.005f) << "step " << i;
        if (previous > contactX - 0.01f) {  // already at the wall before this step
            ++blockedSteps;
            EXPECT_LT(p.x - previous, 0.005f) << "step " << i;
        }
        EXPECT_NEAR(p.y, 0, 0.05f) << "the capsule stands on the floor";
        previous = p.x;
    }
    EXPECT_GT(blockedSteps, 70);
    EXPECT_NEAR(glm::length(Get<RigidBody>("Player").velocity()), 0, 0.05f);
}

TEST_F(BodyTest, CapsuleSlidesAlongAWallItWalksIntoAtAnAngle) {
    AddWalker(Vec3(1.5f, 0, 0), Vec3(1, 0, 1), 4);
    Step(50);  // one second
    const Vec3 p = Find("Player").transform().position();
    EXPECT_LT(p.x, 1.6f + 0.005f);
    // Only the part of the move along the wall survives: 4 m/s × cos 45° for a second.
    EXPECT_NEAR(p.z, 4 * std::sqrt(0.5f), 0.1f);
}

TEST_F(BodyTest, FastBodyDoesNotPassThroughAThinWall) {
    Load({Obj(1, "Wall", Vec3(5, 0, 0), {Box(Vec3(0.05f, 4, 4))}),
          Obj(2, "Shot", Vec3(0), {Dynamic(false), Sphere(0.1f)})});
    Get<RigidBody>("Shot").SetVelocity(Vec3(60, 0, 0));  // 1.2 m per step
    Step(20);
    EXPECT_LT(Find("Shot").transform().position().x, 5.0f);
}

TEST_F(BodyTest, MovePositionShowsOnlyAfterTheStepAndLeavesNoVelocity) {
    Load({Obj(1, "Box", Vec3(0), {Dynamic(false), Box(Vec3(1))})});
    auto& rb = Get<RigidBody>("Box");
    Transform& t = Find("Box").transform();
    rb.MovePosition(Vec3(1, 0, 0));
    EXPECT_EQ(t.position(), Vec3(0));  // pending: not visible yet
    Step();
    EXPECT_NEAR(t.position().x, 1, 1e-5f);
    EXPECT_EQ(rb.velocity(), Vec3(0));
    Step(10);
    EXPECT_NEAR(t.position().x, 1, 1e-5f);
}

TEST_F(BodyTest, TransformWritesTeleportAndKeepTheVelocity) {
    Load({Obj(1, "Root", Vec3(0), json::array(), {Obj(2, "Box", Vec3(0), {Dynamic(false), Box(Vec3(1))})})});
    auto& rb = Get<RigidBody>("Box");
    Transform& box = Find("Box").transform();
    rb.SetVelocity(Vec3(1, 0, 0));
    Step(5);
    EXPECT_NEAR(box.position().x, 0.1f, 1e-4f);

    box.SetPosition(Vec3(10, 0, 0));  // the body's own object
    Step();
    EXPECT_NEAR(box.position().x, 10.02f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);

    Find("Root").transform().SetPosition(Vec3(0, 5, 0));  // an ancestor
    Step();
    EXPECT_NEAR(box.position().y, 5, 1e-4f);
    EXPECT_NEAR(box.position().x, 10.04f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-5f);
}

TEST_F(BodyTest, VelocityAndRotationSetInOnPhysicsStepApplyInThatStep) {
    Load({Obj(1, "Box", Vec3(0), {Dynamic(false), Box(Vec3(1)), {{"type", "StepHook"}}})});
    int steps = 0;
    Get<StepHook>("Box").fn = [&](StepHook& h) {
        if (steps++ > 0) return;
        h.GetComponent<RigidBody>()->SetVelocity(Vec3(2, 0, 0));
        h.transform().SetRotation(EulerToQuat(Vec3(0, 90, 0)));
    };
    Step();
    const Transform& t = Find("Box").transform();
    EXPECT_NEAR(t.position().x, 0.04f, 1e-5f);
    EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3f);
}

TEST_F(BodyTest, KinematicRiderUnderADynamicCarNeverCollidesWithIt) {
    // The rider's capsule sits inside the car's box; without the rule the solver would shove
    // the car away on the first step.
    Load({Obj(1, "Car", Vec3(0), {Dynamic(false), Box(Vec3(2, 1, 2)), Listen()},
              {Obj(2, "Rider", Vec3(0, 0.5f, 0), {Kinematic(), Capsule(0.3f, 1.2f), Listen()})})});
    Step(20);
    EXPECT_NEAR(glm::length(Find("Car").transform().position()), 0, 1e-5f);
    EXPECT_EQ(Get<RigidBody>("Car").velocity(), Vec3(0));

    Get<RigidBody>("Car").SetVelocity(Vec3(1, 0, 0));
    Step(50);
    EXPECT_NEAR(Find("Car").transform().position().x, 1, 1e-3f);
    EXPECT_NEAR(Find("Rider").transform().position().x, 1, 1e-3f);
    EXPECT_NEAR(Get<RigidBody>("Car").velocity().x, 1, 1e-5f);
    EXPECT_TRUE(Take().empty());
}

// A kinematic pusher's velocity is worked out from its motion; one that stood still for a
// while must push as hard once it moves as one that set off at once.
TEST(KinematicPushTest, APusherThatStoodStillPushesAsHardAsOneThatDidNot) {
    // Each push in a world of its own.
    struct Push : PhysicsFixture {
        void TestBody() override {}
        float CarAfter(int stillSteps) {
            json car = Dynamic(false);
            car["friction"] = 0;
            Load({Obj(1, "Car", Vec3(0, 0.5f, 0), {car, Box(Vec3(1))}),
                  Obj(2, "Pusher", Vec3(-1.5f, 0.5f, 0), {Kinematic(), Box(Vec3(1)), {{"type", "StepHook"}}})});
            Get<StepHook>("Pusher").fn = [stillSteps, step = 0](StepHook& h) mutable {
                if (step++ < stillSteps) return;
                h.transform().SetPosition(h.transform().position() + Vec3(2, 0, 0) * float(h.time().delta()));
            };
            Step(stillSteps + 50);
            return Find("Car").transform().position().x;
        }
    };
    const float atOnce = Push().CarAfter(0);
    const float afterWaiting = Push().CarAfter(50);
    EXPECT_GT(atOnce, 1.5f) << "met after a quarter second, then pushed at 2 m/s";
    EXPECT_NEAR(afterWaiting, atOnce, 1e-3f);
}

// A walker crossing a parked car: the car's and the walker's layers decide whether they meet.
// A kinematic walker moved by its transform shoves the car it meets; a dynamic one moved by
// MovePosition sweeps is stopped by it. The pass-through must hold whichever side names the
// other.
struct LayerCase {
    const char* name;
    bool kinematicWalker;
    const char* walkerIgnores;  // "" for none
    const char* carIgnores;
    bool meet;
};

class CollisionLayerTest : public BodyTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(CollisionLayerTest, ChosenBodiesPassThroughEachOtherAndStillReachTriggers) {
    const LayerCase& c = GetParam();
    json walker = c.kinematicWalker ? Kinematic() : Dynamic(false);
    walker["layer"] = "walkers";
    if (*c.walkerIgnores) walker["ignoreLayers"] = {c.walkerIgnores};
    json car = Dynamic();
    car["layer"] = "cars";
    car["friction"] = 0;
    if (*c.carIgnores) car["ignoreLayers"] = {c.carIgnores};
    Load({Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(40, 1, 40))}),
          Obj(2, "Car", Vec3(0, 0.5f, 0), {car, Box(Vec3(1.5f, 1, 1.5f)), Listen()}),
          Obj(3, "Walker", Vec3(-3, 0.9f, 0), {walker, Capsule(0.3f, 1.8f), Listen(), {{"type", "StepHook"}}}),
          Obj(4, "Zone", Vec3(0, 1, 0), {Box(Vec3(3, 2, 3), true), Listen()})});
    const bool kinematic = c.kinematicWalker;
    Get<StepHook>("Walker").fn = [kinematic](StepHook& h) {
        const Vec3 next = h.transform().position() + Vec3(3, 0, 0) * float(h.time().delta());
        if (kinematic) h.transform().SetPosition(next);
        else h.GetComponent<RigidBody>()->MovePosition(next);
    };
    Step(100);  // two seconds: 6 m, right across the car
    const Vec3 carAt = Find("Car").transform().position();
    const bool pushed = std::abs(carAt.x) > 0.05f || std::abs(carAt.z) > 0.05f;
    const float walkerX = Find("Walker").transform().position().x;
    const Lines lines = Take();
    if (c.meet && c.kinematicWalker) {
        EXPECT_TRUE(pushed);
        EXPECT_GT(std::count(lines.begin(), lines.end(), "Car:Collide:Walker"), 0);
    } else if (c.meet) {
        EXPECT_LT(walkerX, -0.5f) << "stopped at the car";
        EXPECT_FALSE(pushed);
    } else {
        EXPECT_FALSE(pushed) << "car at " << carAt.x << ", " << carAt.z;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Car:Collide:Walker"), 0);
        EXPECT_GT(walkerX, 2.5f) << "walked on through the car";
    }
    // Zones see every layer, so a walker passing a car still reaches its trigger.
    EXPECT_GT(std::count(lines.begin(), lines.end(), "Zone:Enter:Walker"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, CollisionLayerTest,
    ::testing::Values(LayerCase{"KinematicNoneIgnored", true, "", "", true},
                      LayerCase{"KinematicCarIgnoresWalkers", true, "", "walkers", false},
                      LayerCase{"KinematicWalkerIgnoresCars", true, "cars", "", false},
                      LayerCase{"DynamicNoneIgnored", false, "", "", true},
                      LayerCase{"DynamicCarIgnoresWalkers", false, "", "walkers", false},
                      LayerCase{"DynamicUnrelatedLayerIgnored", false, "", "scenery", true}),
    [](const ::testing::TestParamInfo<LayerCase>& p) { return std::string(p.param.name); });

TEST_F(BodyTest, ZeroScaleFloorHasNoContactsAndNothingTurnsNaN) {
    Load({Floor(), Obj(2, "Box", Vec3(0, 2, 0), {Dynamic(), Box(Vec3(1)), Listen()}),
          Obj(3, "Flat", Vec3(5, 2, 0), {Dynamic(), Box(Vec3(1))})});
    Find("Floor").transform().SetLocalScale(Vec3(1, 0, 1));
    Find("Flat").transform().SetLocalScale(Vec3(0));
    Step(60);
    EXPECT_LT(Find("Box").transform().position().y, -1) << "fell through the flattened floor";
    EXPECT_TRUE(Take().empty());
    for (const char* name : {"Box", "Flat"}) {
        EXPECT_TRUE(Finite(Find(name).transform().position())) << name;
        EXPECT_TRUE(Finite(Get<RigidBody>(name).velocity())) << name;
    }
    EXPECT_FALSE(Physics::Raycast(t.runtime, Vec3(0, 5, 0), Vec3(0, -1, 0), 3));
}

TEST_F(BodyTest, BoxLandingOnTheFloorCollidesOnceFromBothSides) {
    Load({Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(40, 1, 40)), Listen()}),
          Obj(2, "Box", Vec3(0, 1, 0), {Dynamic(), Box(Vec3(1)), Listen()})});
    Step(100);
    EXPECT_EQ(Take(), (Lines{"Floor:Collide:Box", "Box:Collide:Floor"}));
    const Collision& hit = Get<Listener>("Box").collisions.at(0);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f) << "points from the floor toward the box";
    EXPECT_GT(hit.relativeVelocity.y, 2) << "the floor approaches the falling box from below";
    EXPECT_NEAR(hit.point.y, 0, 0.05f);
    EXPECT_NEAR(Get<Listener>("Floor").collisions.at(0).normal.y, -1, 1e-3f);
    EXPECT_NEAR(Find("Box").transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, ColliderSizeFollowsTheWorldScale) {
    Load({Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(40, 1, 40))}),
          Obj(2, "Holder", Vec3(0), json::array(), {Obj(3, "Box", Vec3(0, 2, 0), {Dynamic(), Box(Vec3(1))})})});
    Find("Holder").transform().SetLocalScale(Vec3(2));
    Step(100);
    // Scaled twice over, the box is 2 m tall and rests with its centre 1 m up.
    EXPECT_NEAR(Find("Box").transform().position().y, 1, 0.02f);
}

TEST_F(BodyTest, ColliderMovesWithItsBodyOnlyWhileTheBodyIsThere) {
    Load({Obj(1, "Cart", Vec3(0), {Dynamic(false)}, {Obj(2, "Hull", Vec3(0), {Box(Vec3(1))})})});
    auto& hull = *Find("Hull").GetComponent<Collider>();
    EXPECT_EQ(hull.attachedRigidBody(), &Get<RigidBody>("Cart"));
    Get<RigidBody>("Cart").SetEnabled(false);
    EXPECT_EQ(hull.attachedRigidBody(), nullptr);
    EXPECT_EQ(&hull.body(), &Find("Hull"));
    Get<RigidBody>("Cart").SetEnabled(true);
    EXPECT_EQ(&hull.body(), &Find("Cart"));
}

// Two runs from the same level and inputs end bit for bit in the same place.
TEST(BodyDeterminism, SameInputsGiveTheSameResults) {
    auto run = [] {
        TestRuntime t;
        RegisterPhysicsComponents(t.runtime.registry());
        json objects = json::array({Obj(1, "Floor", Vec3(0, -0.5f, 0), {Box(Vec3(20, 1, 20))})});
        for (int i = 0; i < 12; ++i)
            objects.push_back(Obj(10 + i, "Box" + std::to_string(i), Vec3(0.3f * (i % 3), 1.2f * i + 1, 0.2f * (i % 4)),
                                  {Dynamic(), i % 2 ? Box(Vec3(1)) : Sphere(0.5f)}));
        t.LoadLevel(Level(objects));
        t.runtime.RunFrames(240);
        std::vector<Vec3> out;
        for (int i = 0; i < 12; ++i) out.push_back(t.scene().FindByName("Box" + std::to_string(i))->transform().position());
        return out;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// --- locked axes, contacts, continuous bodies -----------------------------------------

TEST_F(BodyTest, ALockedAxisIsMovedByNeitherGravityNorContactsNorAVelocity) {
    // A box floating 1 m up, locked in height: a body driven into it from below and aside
    // and a velocity set upwards move it only across.
    Load({Floor(), Obj(2, "Box", Vec3(0, 1, 0), {{{"type", "RigidBody"}, {"freezePositionY", true}}, Box(Vec3(1))}),
          Obj(3, "Pusher", Vec3(-2, 0.6f, 0), {Dynamic(false), Box(Vec3(1))})});
    auto& box = Get<RigidBody>("Box");
    Get<RigidBody>("Pusher").SetVelocity(Vec3(4, 3, 0));
    box.SetVelocity(Vec3(0.5f, 5, 0));
    EXPECT_EQ(box.velocity().y, 0) << "the velocity along the locked axis is dropped";
    Step(100);
    EXPECT_NEAR(Find("Box").transform().position().y, 1, 1e-4f);
    EXPECT_GT(Find("Box").transform().position().x, 1) << "it still moves across, pushed and by its own speed";
    // Unlocked, it falls to the floor.
    box.freezePositionY = false;
    Step(100);
    EXPECT_NEAR(Find("Box").transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, ContactsListWhatADynamicBodyTouchesWithNormalsTowardIt) {
    Load({Floor(), Obj(2, "Wall", Vec3(1.1f, 1, 0), {Box(Vec3(0.2f, 2, 4))}),
          Obj(3, "Box", Vec3(0, 0.5f, 0), {{{"type", "RigidBody"}, {"freezeRotationX", true}, {"freezeRotationY", true},
                                            {"freezeRotationZ", true}, {"friction", 0}},
                                           Box(Vec3(1))}),
          Obj(4, "Kinematic", Vec3(-3, 0.5f, 0), {Kinematic(), Box(Vec3(1))})});
    auto& box = Get<RigidBody>("Box");
    std::vector<ContactPoint> contacts;
    for (int i = 0; i < 50; ++i) {
        box.SetVelocity(Vec3(2, box.velocity().y, 0));  // pressed against the wall
        Step();
    }
    box.GetContacts(contacts);
    bool floor = false, wall = false;
    for (const ContactPoint& c : contacts) {
        ASSERT_NE(c.other, nullptr);
        const std::string& name = c.other->object().name();
        if (name == "Floor") {
            floor = true;
            EXPECT_NEAR(c.normal.y, 1, 1e-3f) << "from the floor up toward the box";
        }
        if (name == "Wall") {
            wall = true;
            EXPECT_NEAR(c.normal.x, -1, 1e-3f) << "from the wall back toward the box";
        }
        EXPECT_LE(c.separation, 0.01f);
    }
    EXPECT_TRUE(floor);
    EXPECT_TRUE(wall);
    Get<RigidBody>("Kinematic").GetContacts(contacts);
    EXPECT_TRUE(contacts.empty()) << "a kinematic body lists nothing";
}

struct SweepCase {
    bool continuous;
    float speed;  // [Units: m/s]
};

class SweepTest : public BodyTest, public ::testing::WithParamInterface<SweepCase> {};

// A body driven into a wall at a speed the world sweeps (any speed, for a continuous one)
// never ends a step inside it, and still bounces off it with a collision.
TEST_P(SweepTest, ABodyDrivenIntoAWallStaysOutOfItAndStillHitsIt) {
    Load({Floor(), Obj(2, "Wall", Vec3(5.2f, 1, 0), {Box(Vec3(0.4f, 2, 10)), Listen()}),
          Obj(3, "Car", Vec3(0, 0.3f, 0), {{{"type", "RigidBody"}, {"freezePositionY", true}, {"freezeRotationX", true},
                                            {"freezeRotationY", true}, {"freezeRotationZ", true},
                                            {"continuous", GetParam().continuous}, {"bounciness", 0.5f}},
                                           Box(Vec3(1.9f, 0.6f, 1.3f)), Listen()})});
    auto& car = Get<RigidBody>("Car");
    float deepest = 0;
    for (int i = 0; i < 150; ++i) {
        car.SetVelocity(Vec3(GetParam().speed, 0, 0));
        Step();
        // The wall's face is at x = 5; the car's nose 0.95 m ahead of its centre.
        deepest = std::max(deepest, Find("Car").transform().position().x + 0.95f - 5);
    }
    EXPECT_LT(deepest, 0.01f);
    EXPECT_FALSE(Get<Listener>("Car").collisions.empty()) << "the hit was reported";
}

INSTANTIATE_TEST_SUITE_P(Table, SweepTest,
                         ::testing::Values(SweepCase{false, 20}, SweepCase{true, 20}, SweepCase{true, 5}));

}  // namespace
}  // namespace eng::test

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace eng::test {
namespace {

class TriggerTest : public PhysicsFixture {
protected:
    // A 2 m trigger cube at the origin and a kinematic ball of radius 0.5 to its left.
    void LoadZoneAndBall(float ballX = -2.75f) {
        Load({Obj(1, "Zone", Vec3(0), {Box(Vec3(2), true), Listen()}),
              Obj(2, "Ball", Vec3(ballX, 0, 0), {Kinematic(), Sphere(0.5f), Listen()})});
    }
    void MoveBall(float x) { Find("Ball").transform().SetPosition(Vec3(x, 0, 0)); }
};

TEST_F(TriggerTest, EnterStayLeaveStepByStepOnBothSides) {
    LoadZoneAndBall();
    std::vector<Lines> perStep;
    // The ball overlaps the zone while |x| < 1.5; it moves 0.5 before each step.
    for (float x = -2.25f; x <= 2.26f; x += 0.5f) {
        MoveBall(x);
        Step();
        perStep.push_back(Take());
    }
    const Lines none;
    const Lines enter{"Zone:Enter:Ball", "Ball:Enter:Zone"};
    const Lines stay{"Zone:Stay:Ball", "Ball:Stay:Zone"};
    const Lines leave{"Zone:Leave:Ball", "Ball:Leave:Zone"};
    // x = -2.25, -1.75 | -1.25 | -0.75 ... 1.25 | 1.75, 2.25
    const std::vector<Lines> expected{none, none, enter, stay, stay, stay, stay, stay, leave, none};
    EXPECT_EQ(perStep, expected);
}

TEST_F(TriggerTest, ColliderObjectAndBodyObjectAreBothTold) {
    Load({Obj(1, "Zone", Vec3(0), {Box(Vec3(2), true), Listen()}),
          Obj(2, "Cart", Vec3(0), {Kinematic(), Listen()}, {Obj(3, "Hull", Vec3(0), {Box(Vec3(1)), Listen()})})});
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Hull", "Hull:Enter:Zone", "Cart:Enter:Zone"}));
    EXPECT_EQ(&Get<BoxCollider>("Hull").body(), &Find("Cart"));
}

// Within a step: trigger creation order first, then the other side's body creation order
// (not its collider's).
TEST_F(TriggerTest, NotificationsFollowTriggerThenBodyCreationOrder) {
    Load({Obj(1, "Late", Vec3(0), {Sphere(0.5f)}),  // gets its body only at run time
          Obj(2, "ZoneA", Vec3(0), {Box(Vec3(2), true), Listen()}),
          Obj(3, "Early", Vec3(0), {Kinematic(), Sphere(0.5f)}),
          Obj(4, "ZoneB", Vec3(0), {Box(Vec3(2), true), Listen()})});
    SceneObject& late = Find("Late");
    late.SetActive(false);
    late.AddComponent<RigidBody>().isKinematic = true;
    late.SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Lines{"ZoneA:Enter:Early", "ZoneA:Enter:Late", "ZoneB:Enter:Early", "ZoneB:Enter:Late"}));
}

// Which pairs notify. The zone is a static trigger cube of 2 m at the origin unless the case
// gives it another shape.
struct PairCase {
    const char* name;
    std::vector<json> zone;   // components of the zone object
    std::vector<json> other;  // components of the other object, placed at `at`
    Vec3 at;
    bool notifies;
};

class TriggerPairing : public TriggerTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(TriggerPairing, NotifiesOnlyTheRightPairs) {
    const PairCase& c = GetParam();
    json zone = c.zone;
    zone.push_back(Listen());
    Load({Obj(1, "Zone", Vec3(0), zone), Obj(2, "Other", c.at, c.other)});
    Step();
    const Lines lines = Take();
    const bool notified = std::find(lines.begin(), lines.end(), "Zone:Enter:Other") != lines.end();
    EXPECT_EQ(notified, c.notifies) << c.name;
}

const std::vector<json> kZone = {Box(Vec3(2), true)};

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerPairing,
    ::testing::Values(
        PairCase{"kinematic body", kZone, {Kinematic(), Sphere(0.5f)}, Vec3(0.5f, 0, 0), true},
        PairCase{"dynamic body", kZone, {Dynamic(false), Sphere(0.5f)}, Vec3(0.5f, 0, 0), true},
        PairCase{"static solid without a body", kZone, {Box(Vec3(1))}, Vec3(0.5f, 0, 0), true},
        PairCase{"two static triggers", kZone, {Box(Vec3(1), true)}, Vec3(0.5f, 0, 0), false},
        PairCase{"trigger carried by a body", kZone, {Kinematic(), Sphere(0.5f, true)}, Vec3(0.5f, 0, 0), true},
        PairCase{"bounds overlap but shapes do not", {Box(Vec3(2), true)},
                 {Kinematic(), Sphere(0.3f)}, Vec3(1.25f, 0, 1.25f), false},
        PairCase{"just apart", kZone, {Kinematic(), Sphere(0.5f)}, Vec3(1.55f, 0, 0), false}),
    [](const ::testing::TestParamInfo<PairCase>& param) {
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(TriggerTest, RotatedZoneUsesItsRealShape) {
    // A cube turned 45° about Y: its bounds reach x = 1.41, its face along +X only 1 at z = 0.
    Load({{{"id", 1}, {"name", "Zone"}, {"rotation", {0, 45, 0}}, {"components", {Box(Vec3(2), true), Listen()}}},
          Obj(2, "Ball", Vec3(1.2f, 0, 1.2f), {Kinematic(), Sphere(0.2f)})});
    Step();
    EXPECT_TRUE(Take().empty());
    MoveBall(1.2f);  // on the X axis, inside the turned cube's corner
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Ball"}));
}

TEST_F(TriggerTest, ScaleZeroTakesAColliderOutUntilItGrowsBack) {
    LoadZoneAndBall(0);
    Find("Ball").transform().SetLocalScale(Vec3(0));
    Step(2);
    EXPECT_TRUE(Take().empty());
    Find("Ball").transform().SetLocalScale(Vec3(1));
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Ball", "Ball:Enter:Zone"}));
}

// A pair that nothing moved keeps its last shape test; a size written in place must still
// count as a change, on either side, with both standing still.
TEST_F(TriggerTest, ResizingInPlaceIsSeenWithNothingMoving) {
    LoadZoneAndBall(1.2f);  // the ball reaches in to x = 0.7; the zone ends at 1
    Step(2);
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Ball", "Ball:Enter:Zone", "Zone:Stay:Ball", "Ball:Stay:Zone"}));
    Get<SphereCollider>("Ball").radius = 0.1f;
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Leave:Ball", "Ball:Leave:Zone"}));
    Get<BoxCollider>("Zone").size = Vec3(2.6f);
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Ball", "Ball:Enter:Zone"}));
}

// Stay goes only to components that listen for it, and one that inherits its handler does.
class LeaveOnly : public Listener {
public:
    void OnBodyLeave(Collider& other) override { Listener::OnBodyLeave(other); }
};

TEST_F(TriggerTest, StayReachesAnInheritedHandler) {
    Load({Obj(1, "Zone", Vec3(0), {Box(Vec3(2), true)}), Obj(2, "Ball", Vec3(0), {Kinematic(), Sphere(0.5f)})});
    Find("Ball").AddComponent<LeaveOnly>();
    Step(2);
    EXPECT_EQ(Take(), (Lines{"Ball:Enter:Zone", "Ball:Stay:Zone"}));
}

TEST_F(TriggerTest, ColliderDisabledThenEnabledLeavesAndEntersAgain) {
    LoadZoneAndBall(0);
    Step();
    Take();
    auto& sphere = *Find("Ball").GetComponent<Collider>();
    sphere.SetEnabled(false);
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Leave:Ball"}));
    sphere.SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Lines{"Zone:Enter:Ball", "Ball:Enter:Zone"}));
}

// One side goes away while the pair overlaps; the other gets its leave, the side that went
// away hears nothing more.
enum class Gone { Destroyed, Deactivated, ColliderDisabled };
enum class When { BetweenSteps, InOwnStay };
struct DepartureCase {
    const char* leaver;  // "Zone" or "Ball"
    Gone how;
    When when;
};

class Departure : public TriggerTest, public ::testing::WithParamInterface<DepartureCase> {
protected:
    void GoAway(SceneObject& o, Gone how) {
        switch (how) {
            case Gone::Destroyed: t.runtime.Destroy(o); break;
            case Gone::Deactivated: o.SetActive(false); break;
            case Gone::ColliderDisabled: o.GetComponent<Collider>()->SetEnabled(false); break;
        }
    }
};

TEST_P(Departure, RemainingSideGetsItsLeaveInThatStep) {
    const DepartureCase& c = GetParam();
    const std::string leaver = c.leaver;
    const std::string stayer = leaver == "Zone" ? "Ball" : "Zone";
    LoadZoneAndBall(0);
    Step();
    Take();
    SceneObject& going = Find(leaver);
    if (c.when == When::BetweenSteps) {
        GoAway(going, c.how);
    } else {
        going.GetComponent<Listener>()->onStay = [&](Listener&, Collider&) { GoAway(going, c.how); };
    }
    Step();
    Lines expected;
    if (c.when == When::InOwnStay) {
        // Side 0 (the zone) is told first; if the ball is the one leaving, the zone has
        // already had its stay.
        if (leaver == "Ball") expected.push_back("Zone:Stay:Ball");
        expected.push_back(leaver + ":Stay:" + stayer);
    }
    expected.push_back(stayer + ":Leave:" + leaver);
    EXPECT_EQ(Take(), expected);
    Step(2);
    EXPECT_TRUE(Take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Departure,
    ::testing::Values(DepartureCase{"Ball", Gone::Destroyed, When::BetweenSteps},
                      DepartureCase{"Ball", Gone::Destroyed, When::InOwnStay},
                      DepartureCase{"Ball", Gone::Deactivated, When::InOwnStay},
                      DepartureCase{"Ball", Gone::ColliderDisabled, When::BetweenSteps},
                      DepartureCase{"Zone", Gone::Destroyed, When::BetweenSteps},
                      DepartureCase{"Zone", Gone::Deactivated, When::InOwnStay},
                      DepartureCase{"Zone", Gone::ColliderDisabled, When::InOwnStay}));

TEST_F(TriggerTest, ZoneSwitchingItselfOffMidStepSendsNoMoreAndEveryoneInsideLeaves) {
    Load({Obj(1, "Zone", Vec3(0), {Box(Vec3(2), true), Listen()}),
          Obj(2, "A", Vec3(0), {Kinematic(), Sphere(0.5f), Listen()}),
          Obj(3, "B", Vec3(0), {Kinematic(), Sphere(0.5f), Listen()})});
    Step();
    Take();
    Get<Listener>("Zone").onStay = [](Listener& self, Collider&) { self.object().SetActive(false); };
    Step();
    // A's stay never arrives (the zone went away inside its own), B's pair is skipped, and
    // both get their leave in the same step.
    EXPECT_EQ(Take(), (Lines{"Zone:Stay:A", "A:Leave:Zone", "B:Leave:Zone"}));
}

// Destroyed by frame code in a frame without a fixed step: the leave cannot wait for the
// next step, which comes after the ball's memory is reclaimed at the end of this frame.
TEST_F(TriggerTest, BodyDestroyedOutsideAStepGetsItsLeaveBeforeTheFrameEnds) {
    struct Destroyer : Component {
        Ref<SceneObject> victim;
        void OnFrame() override {
            if (victim) scene().Destroy(*victim);
        }
    };
    LoadZoneAndBall(0);
    Step();
    Take();
    Find("Zone").AddComponent<Destroyer>().victim = Find("Ball").ref();
    t.runtime.RunFrame(kStep / 4);  // too short for a fixed step
    EXPECT_EQ(Take(), (Lines{"Zone:Leave:Ball"}));
}

}  // namespace
}  // namespace eng::test

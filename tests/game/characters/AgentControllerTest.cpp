/*
 * Runs a customer with a NavAgent over a small walkable square and checks how AgentController ties
 * walking, the recorded pose and the final turn together. A test hands SetAgentDestination a
 * target transform with a walking and an idle state, lets simulated time pass, then reads
 * ReachedPosition, the recorded AnimState and the facing. The walking state is recorded at once,
 * while arrival, the idle state and the turn to the target's facing come from a check that runs
 * over later frames. That is why the tests advance frames between a call and its expectations.
 * Other tests interrupt the check with a new destination, a disabled agent, a destroyed target or
 * an exit.
 */
#include "engine/navigation/NavAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/GameModule.h"
#include "game/characters/AgentController.h"
#include "game/characters/AnimationController.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::json;

// A walkable square with two marked points (facing east and north), an exit volume at the
// far end, and one customer standing at the origin.
std::vector<json> Square() {
    // The ground box is 1 high and centred at y = -0.5, so its top lies at y = 0, and it spans -20
    // to 20 in x and z. The exit trigger covers x -2 to 2 and z 14 to 16. BeyondExit at z = 18 is
    // still on the ground, so a straight walk from the origin has to cross the trigger.
    return {
        {{"id", 1000}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}},
                         {{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {40, 1, 40}}}}}},
        {{"id", 1001}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
        {{"id", 1010}, {"name", "PointEast"}, {"position", {6, 0, 0}}, {"rotation", {0, 90, 0}}},
        {{"id", 1011}, {"name", "PointNorth"}, {"position", {-6, 0, 4}}, {"rotation", {0, 0, 0}}},
        {{"id", 1012}, {"name", "Exit"}, {"position", {0, 1, 15}},
         {"components", {{{"type", "BoxCollider"}, {"size", {4, 2, 2}}, {"isTrigger", true}}, {{"type", "LeavePoint"}}}}},
        {{"id", 1013}, {"name", "BeyondExit"}, {"position", {0, 0, 18}}},
        {{"id", 1100}, {"name", "Customer"}, {"rotation", {0, 180, 0}},
         {"components", {{{"type", "Animator"}},
                         {{"type", "AnimationController"}, {"animator", "#1100"}},
                         {{"type", "NavAgent"}, {"speed", 3.5}, {"stoppingDistance", 0.1}},
                         {{"type", "RigidBody"}, {"isKinematic", true}},
                         {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}},
                         {{"type", "Customer"}, {"animController", "#1100"}, {"holdItemPosition", "#1101"}},
                         {{"type", "AgentController"}}}},
         {"children", {{{"id", 1101}, {"name", "Hand"}, {"position", {0.3, 1.2, 0.2}}}}}},
    };
}

// Each test gets its own runtime and level, so destroying or moving objects in one test can't
// affect another.
class AgentControllerTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    void SetUp() override {
        // The types are registered before the level is loaded because its JSON names components by
        // type string.
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(test::LevelWith(Square()));
    }
    // The result of FindById is dereferenced unchecked, so pass only ids that still exist. A test
    // that expects an object to vanish takes a Ref to it beforehand.
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    AgentController& AC() { return *Obj(1100).GetComponent<AgentController>(); }
    // Reads the state AnimationController has recorded, not the clip being played: the Animator in
    // this level is given no layers or states.
    AnimState State() { return AC().animController->currentState; }
    // East is +x and north is +z. The customer starts at yaw 180, so this begins as (0, 0, -1),
    // and a finished turn to yaw 90 gives x = 1.
    eng::Vec3 Forward() { return Obj(1100).transform().forward(); }
};

// The target shares the customer's position, so the distance is zero from the start. Arrival must
// still wait for the path, or it would be reported before the first frame.
TEST_F(AgentControllerTest, ADestinationHereArrivesOnceThePathIsComputedAndTurns) {
    eng::SceneObject& here = t.scene().CreateObject("Here");
    here.transform().SetPosition(Obj(1100).transform().position());
    here.transform().SetEulerAngles({0, 90, 0});
    AC().SetAgentDestination(here.transform(), AnimState::Walk, AnimState::Idle);
    EXPECT_EQ(State(), AnimState::Walk);
    EXPECT_FALSE(AC().ReachedPosition());  // the path is still pending
    t.Frames(1);
    EXPECT_TRUE(AC().ReachedPosition());
    EXPECT_EQ(State(), AnimState::Idle);
    // Long enough for the quarter turn from yaw 180 to yaw 90 to be complete.
    t.Seconds(0.35);
    EXPECT_NEAR(Forward().x, 1, 1e-4);
}

// The two calls use different idle states and target facings, so a surviving first check would
// show as Idle or as an eastward facing.
TEST_F(AgentControllerTest, ANewDestinationReplacesTheArrivalCheck) {
    AC().SetAgentDestination(Obj(1010).transform(), AnimState::Walk, AnimState::Idle);
    // At speed 3.5 this covers at most 1.75 of the 6 units to PointEast, so the first walk is
    // still under way when it is replaced.
    t.Seconds(0.5);
    AC().SetAgentDestination(Obj(1011).transform(), AnimState::Walk, AnimState::Sit);
    t.Seconds(6);
    EXPECT_TRUE(AC().ReachedPosition());
    // The tolerance leaves room for the agent's stopping distance of 0.1.
    EXPECT_LT(glm::distance(Obj(1100).transform().position(), Obj(1011).transform().position()), 0.3f);
    EXPECT_EQ(State(), AnimState::Sit);  // the new call's idle state
    EXPECT_NEAR(Forward().z, 1, 1e-3);   // and the new point's facing
}

TEST_F(AgentControllerTest, ASecondDestinationDuringTheTurnWalksOnWhileTheTurnFinishes) {
    eng::SceneObject& here = t.scene().CreateObject("Here");
    here.transform().SetPosition(Obj(1100).transform().position());
    here.transform().SetEulerAngles({0, 90, 0});
    AC().SetAgentDestination(here.transform(), AnimState::Walk, AnimState::Idle);
    t.Frames(3);  // arrived, turning east
    const eng::Vec3 from = Obj(1100).transform().position();
    // North-west: walking there alone would never face east.
    AC().SetAgentDestination(Obj(1011).transform(), AnimState::Walk, AnimState::Idle);
    EXPECT_EQ(State(), AnimState::Walk);
    // A component of a unit vector can't be below -1, so the first frame of the loop sets both
    // values.
    float mostEast = -1, walkedWhenEast = 0;
    for (int i = 0; i < 30; ++i) {
        t.Frames(1);
        if (Forward().x > mostEast) {
            mostEast = Forward().x;
            walkedWhenEast = glm::distance(Obj(1100).transform().position(), from);
        }
    }
    // The peak over the 30 frames is compared, not the last value, because walking north-west
    // turns the customer away from east again.
    EXPECT_NEAR(mostEast, 1, 1e-3) << "the first turn was cut short";
    EXPECT_GT(walkedWhenEast, 0.1f) << "the turn held the walk back";
    t.Seconds(5);
    EXPECT_TRUE(AC().ReachedPosition());
    EXPECT_EQ(State(), AnimState::Idle);
    EXPECT_NEAR(Forward().z, 1, 1e-3);  // the second point's facing
}

TEST_F(AgentControllerTest, ADisabledAgentNeverReportsArrival) {
    AC().SetAgentDestination(Obj(1010).transform(), AnimState::Walk, AnimState::Idle);
    AC().SetAgentEnabled(false);
    // At speed 3.5 the 6 units take under 2 s, so an enabled agent would have arrived by now.
    t.Seconds(3);
    EXPECT_FALSE(AC().ReachedPosition());
    EXPECT_EQ(State(), AnimState::Walk);  // the check ended without the idle state
    AC().SetAgentEnabled(true);  // switching it on again restarts no check
    t.Seconds(1);
    EXPECT_EQ(State(), AnimState::Walk);
}

TEST_F(AgentControllerTest, ADestroyedDestinationPointStillGivesTheIdlePoseButNoTurn) {
    const eng::Vec3 before = Forward();
    AC().SetAgentDestination(Obj(1010).transform(), AnimState::Walk, AnimState::Idle);
    // The walk has to be under way before its target is destroyed, since the case is about a check
    // that outlives its target.
    t.Frames(2);
    t.scene().Destroy(Obj(1010));
    t.Seconds(4);
    EXPECT_EQ(State(), AnimState::Idle);
    // The facing goes from (0, 0, -1) to roughly (1, 0, 0), a difference of about 1.4, far above
    // the limit.
    EXPECT_GT(glm::length(Forward() - before), 0.1f);  // it turned while walking east ...
    EXPECT_NEAR(Forward().y, 0, 1e-4);                 // ... and nothing tipped it over
}

TEST_F(AgentControllerTest, StopAgentHaltsAtOnce) {
    AC().SetAgentDestination(Obj(1010).transform(), AnimState::Walk, AnimState::Idle);
    t.Seconds(0.5);
    AC().StopAgent();
    const eng::Vec3 at = Obj(1100).transform().position();
    t.Seconds(1);
    EXPECT_NEAR(glm::distance(Obj(1100).transform().position(), at), 0, 1e-3);
    // StopAgent ends the movement only; the walking state stays recorded until something else sets
    // another.
    EXPECT_EQ(State(), AnimState::Walk);
}

TEST_F(AgentControllerTest, ACustomerWalkingThroughAnExitIsDestroyedWithItsHeldItem) {
    eng::SceneObject& food = t.scene().CreateObject("HotDog");
    Obj(1100).GetComponent<Customer>()->HoldItem(food);
    // Gives the item time to reach the hand, where it must end as a child with a zero local
    // position.
    t.Seconds(0.3);
    EXPECT_EQ(food.transform().parent(), &Obj(1101).transform());
    EXPECT_NEAR(glm::length(food.transform().localPosition()), 0, 1e-5);
    // Both Refs are taken while the objects live. They test false once their object is destroyed,
    // whereas a plain reference would dangle.
    const eng::Ref<eng::SceneObject> foodRef = food.ref();
    const eng::Ref<eng::SceneObject> customer = Obj(1100).ref();
    // The player standing in the same exit stays.
    eng::SceneObject& player = t.scene().CreateObject("Player");
    // The player is inactive while it is put together, so its position, body, collider and Player
    // component are all in place when it is switched on inside the exit.
    player.SetActive(false);
    player.transform().SetPosition(Obj(1012).transform().position());
    player.AddComponent<eng::RigidBody>().isKinematic = true;
    player.AddComponent<eng::CapsuleCollider>();
    player.AddComponent<Player>();
    player.SetActive(true);
    AC().SetAgentDestination(Obj(1013).transform(), AnimState::Walk, AnimState::Idle);
    t.Seconds(8);
    EXPECT_FALSE(customer);
    EXPECT_FALSE(foodRef);
    EXPECT_FALSE(player.destroyed());
}

}  // namespace
}  // namespace game

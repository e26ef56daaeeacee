/*
 * Assembles a complete little park level as JSON and runs it in the test runtime, so that desk,
 * line, rides, pile and exit meet the same loading and frame loop as in play. Park() reads
 * ParkOptions and writes one list of objects, which refer to each other by "#id" strings built
 * from the constants in namespace flow. The rides and the stand are TestActivity components that
 * subscribe themselves to CustomerManager once enabled and then receive customers. ParkFixture
 * ties this together: component types are registered first, the level is loaded second, and
 * objects are looked up by id after that.
 */
#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Runtime.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldBinder.h"
#include "game/GameModule.h"
#include "game/characters/AgentController.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/flow/CustomerManager.h"
#include "game/flow/FlowModule.h"
#include "game/flow/IMainActivity.h"
#include "game/flow/ISideActivity.h"
#include "game/flow/LineQueue.h"
#include "game/flow/Reception.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/ProgressionModule.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace game::test {

// An activity as the dispatcher sees it, until the real rides and stands exist: it keeps a
// line through the shared queue and can be switched unavailable. A ride without line points
// takes everyone (a sink for counting picks).
template <class Activity>
class TestActivity : public eng::Component, public Activity {
public:
    // Decides at compile time which subscription Subscribe makes and, in IsAvailable, what an
    // empty list of line points means.
    static constexpr bool kIsRide = std::is_same_v<Activity, IMainActivity>;

    std::vector<eng::Ref<Customer>> lineCustomers;
    std::vector<eng::Ref<eng::Transform>> linePoints;
    bool available = true;
    int received = 0;
    // Members are initialised in declaration order, so keep this below the two vectors it is built
    // from.
    LineQueue line{lineCustomers, linePoints};

    void Fields(eng::FieldBinder& b) override {
        b.Field("linePoints", linePoints);
        b.Field("available", available);
    }
    // Subscribing is a routine and may take several frames, so a test has to let time pass before
    // it can count on a ride being known to the dispatcher.
    void OnEnable() override { this->StartRoutine(Subscribe()); }
    // With if constexpr the untaken branch is discarded in each instantiation; a plain if would
    // need both calls to compile for both interfaces.
    eng::Routine Subscribe() override {
        if constexpr (kIsRide) return CustomerManager::SubscribeMainActivity(*this, *this);
        else return CustomerManager::SubscribeSideActivity(*this, *this);
    }
    // The count goes up before the customer joins the line, so it records every pick, whatever the
    // queue then does with the customer.
    void GetCustomer(Customer& c) override {
        ++received;
        line.Join(c);
    }
    // With five line points a line of four still takes one more (4 < 5), and a line of five takes
    // nobody. Without points the limit falls away: a ride follows its flag, while a stand reports
    // itself unavailable.
    bool IsAvailable() override {
        if (linePoints.empty()) return available && kIsRide;
        return available && line.Count() < linePoints.size();
    }
};
using TestRide = TestActivity<IMainActivity>;
using TestStand = TestActivity<ISideActivity>;

// Must run before a level is loaded, since Park() names components by these strings. "TestRide"
// and "TestStand" have to match the "type" entries there.
inline void RegisterFlowTestComponents(eng::ComponentRegistry& r) {
    RegisterAllComponents(r);
    r.Add<TestRide>("TestRide");
    r.Add<TestStand>("TestStand");
}

// Ids of the flow test park.
namespace flow {
// Some ids are the start of a block. Line points of the desk take kFirstLinePoint + i, so 20 of
// them fill 2010 to 2029 and one more would collide with kSpawn. Each activity uses its own id +
// 10 to + 14 for its line, and the pile's child is kPile + 1.
inline constexpr int kPlayer = 1100, kVisitor = 1150, kEconomy = 1200, kManager = 1300, kExit = 1400,
                     kLeavePoint = 1401, kDesk = 2000, kFirstLinePoint = 2010, kSpawn = 2030, kLook = 2031,
                     kRingCanvas = 2040, kRing = 2041, kHost = 2050, kPile = 2060, kRideA = 3000, kRideB = 3100,
                     kStand = 3200;
// Written into the Economy component and also used for the expected payments, so the price can
// change here without touching the tests.
inline constexpr int kReceptionValue = 5;
}  // namespace flow

// [Units: m] Where the player stands to work the desk, and where it waits when it does not.
inline const eng::Vec3 kAtDesk{0, 1, 0};
// Lies well outside the desk's trigger, which reaches 1 m from its centre along each axis.
inline const eng::Vec3 kAway{-12, 1, 12};

// The defaults give a full desk line, two open rides and an inactive host, so a test sets just the
// fields it is about. Setting rideB to false leaves that ride out of the level, and Ride(kRideB)
// then has nothing to reach; rideBAvailable = false keeps the ride but closes it.
struct ParkOptions {
    int linePoints = 5;
    float lineSpacing = 1.0f;  // [Units: m]
    bool hostOn = false;
    bool withPrefabs = true;
    bool rideB = true;
    bool rideBAvailable = true;
    float sideActivityChance = 0;
    bool standAvailable = true;
};

// Starting from json::object() keeps the result an object even for an empty list of names, where a
// default json would be null.
inline json Loops(std::initializer_list<const char*> names) {
    json states = json::object();
    for (const char* n : names) states[n] = {{"length", 1}, {"loop", true}};
    return states;
}

// The upper body is a layer of its own, so hosting or carrying can play there while the base layer
// idles or walks.
inline json CharacterAnimator() {
    return {{"layers",
             {{{"name", "Base Layer"}, {"default", "Idle"}, {"states", Loops({"Idle", "Walk", "Host"})}},
              {{"name", "UpperBody"}, {"default", "Empty"}, {"states", Loops({"Empty", "Carry", "Host"})}}}}};
}

// The "#0" references point at the template's own id 0, so the two must change together. Park()
// files the template under "Customer", the name the desk asks for as "$Customer".
inline json CustomerTemplate() {
    return {{"id", 0},
            {"name", "Customer"},
            {"components",
             {{{"type", "Animator"}, {"controller", CharacterAnimator()}},
              {{"type", "AnimationController"}, {"animator", "#0"}},
              {{"type", "NavAgent"}, {"speed", 3.5}, {"acceleration", 20}, {"stoppingDistance", 0.1}, {"radius", 0.3}},
              {{"type", "RigidBody"}, {"isKinematic", true}},
              {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}},
              {{"type", "Customer"}, {"animController", "#0"}},
              {{"type", "AgentController"}}}}};
}

inline json Point(int id, const std::string& name, eng::Vec3 at, float yaw = 0) {
    return {{"id", id}, {"name", name}, {"position", {at.x, at.y, at.z}}, {"rotation", {0, yaw, 0}}};
}

// Refs(2010, 3) gives "#2010", "#2011", "#2012". The explicit array keeps a count of 0 an empty
// list instead of null.
inline json Refs(int firstId, int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back("#" + std::to_string(firstId + i));
    return list;
}

// Line points of an activity: `count` points from `front` backwards along +Z.
inline std::vector<json> LinePoints(int firstId, int count, eng::Vec3 front, float spacing) {
    // Ids rise from front to back: a front at z = 0 with spacing 0.7 puts the points at z = 0,
    // 0.7, 1.4 and so on. Refs with the same first id and count therefore lists the front point
    // first.
    std::vector<json> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Point(firstId + i, "Line" + std::to_string(i), front + eng::Vec3(0, 0, spacing * i), 180));
    return out;
}

// The park: walkable ground; the desk's volume at kAtDesk with its line running north from
// (3, 0, 0); two rides with five line points each to the south; an exit volume far west; the
// player waiting away from everything, and a visitor body (a customer that is no player)
// parked beside the player.
inline json Park(const ParkOptions& o = {}) {
    using namespace flow;
    // The ground box is 1 m high and centred at y = -0.5, which puts its top at y = 0, the height
    // of the line points. It reaches 30 m each way, far enough to include the exit at x = -25. The
    // leave point's offset of -1 cancels the exit's height of 1.
    std::vector<json> objects = {
        {{"id", 1000}, {"name", "Ground"}, {"position", {0, -0.5, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {60, 1, 60}}},
                         {{"type", "NavModifier"}, {"area", "Walkable"}, {"size", {60, 1, 60}}}}}},
        {{"id", 1001}, {"name", "Surface"}, {"components", {{{"type", "NavSurface"}}}}},
        {{"id", kPlayer}, {"name", "Player"}, {"position", {kAway.x, kAway.y, kAway.z}},
         {"components", {{{"type", "Animator"}, {"controller", CharacterAnimator()}},
                         {{"type", "AnimationController"}, {"animator", "#" + std::to_string(kPlayer)}},
                         {{"type", "Player"}, {"animController", "#" + std::to_string(kPlayer)}},
                         {{"type", "RigidBody"}, {"isKinematic", true}},
                         {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}}}}},
        {{"id", kVisitor}, {"name", "Visitor"}, {"position", {kAway.x + 3, kAway.y, kAway.z}},
         {"components", {{{"type", "RigidBody"}, {"isKinematic", true}},
                         {{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 1.8}},
                         {{"type", "Customer"}}}}},
        {{"id", kEconomy}, {"name", "Economy"}, {"components", {{{"type", "Economy"}, {"receptionValue", kReceptionValue}}}}},
        {{"id", kManager}, {"name", "CustomerManager"},
         {"components", {{{"type", "CustomerManager"}, {"leavePoints", {"#" + std::to_string(kLeavePoint)}},
                          {"sideActivityChance", o.sideActivityChance}}}}},
        {{"id", kExit}, {"name", "Exit"}, {"position", {-25, 1, 0}},
         {"components", {{{"type", "BoxCollider"}, {"size", {2, 2, 4}}, {"isTrigger", true}}, {{"type", "LeavePoint"}}}},
         {"children", {Point(kLeavePoint, "LeavePoint", {0, -1, 0})}}},
    };
    for (auto& p : LinePoints(kFirstLinePoint, o.linePoints, {3, 0, 0}, o.lineSpacing)) objects.push_back(p);
    objects.push_back(Point(kSpawn, "Spawn", {3, 0, 12}));
    objects.push_back(Point(kLook, "Look", {0, 1, -3}));
    // Starts inactive, so a test can read the canvas's active flag as a sign that a fill is
    // showing.
    objects.push_back({{"id", kRingCanvas}, {"name", "RingCanvas"}, {"active", false},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children", {{{"id", kRing}, {"name", "Ring"},
                                      {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}, {"fillAmount", 0}}}}}}}});
    // Present in the level even when switched off, so that a test can reach it by id and toggle
    // it.
    objects.push_back({{"id", kHost}, {"name", "Host"}, {"active", o.hostOn}, {"position", {0, 0, -2}},
                       {"components", {{{"type", "Animator"},
                                        {"controller", {{"layers", {{{"name", "Base Layer"}, {"default", "Idle"},
                                                                     {"states", Loops({"Idle", "Host"})}}}}}}}}}});
    // Its trigger spans -11 to -9 in x and z, away from both the desk and kAway, so the player
    // collects nothing until a test moves it there.
    objects.push_back({{"id", kPile}, {"name", "Pile"}, {"position", {-10, 1, -10}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"isTrigger", true}},
                                       {{"type", "MoneyBlock"}, {"moneys", {"#" + std::to_string(kPile + 1)}}}}},
                       {"children", {{{"id", kPile + 1}, {"name", "Money"}}}}});
    json desk = {{"type", "Reception"},
                 {"spawnPoint", "#" + std::to_string(kSpawn)},
                 {"linePoints", Refs(kFirstLinePoint, o.linePoints)},
                 {"lookPoint", "#" + std::to_string(kLook)},
                 {"fillImageCanvas", "#" + std::to_string(kRingCanvas)},
                 {"fillImage", "#" + std::to_string(kRing)},
                 {"host", "#" + std::to_string(kHost)},
                 {"hostAnimator", "#" + std::to_string(kHost)},
                 {"moneyBlock", "#" + std::to_string(kPile)}};
    // Without prefabs the key is left out altogether rather than written as an empty list.
    if (o.withPrefabs) desk["customerPrefabs"] = {"$Customer"};
    objects.push_back({{"id", kDesk}, {"name", "Desk"}, {"position", {kAtDesk.x, kAtDesk.y, kAtDesk.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {2, 2, 2}}, {"isTrigger", true}}, desk}}});

    // The line starts at z = -6 and grows towards the desk, ending at z = -2. The points are
    // pushed as objects of their own, and the ride refers to them through the same id + 10 and
    // count of 5.
    auto ride = [&](int id, float x, bool available) {
        for (auto& p : LinePoints(id + 10, 5, {x, 0, -6}, 1.0f)) objects.push_back(p);
        objects.push_back({{"id", id}, {"name", "Ride" + std::to_string(id)},
                           {"components", {{{"type", "TestRide"}, {"linePoints", Refs(id + 10, 5)}, {"available", available}}}}});
    };
    ride(kRideA, -6, true);
    if (o.rideB) ride(kRideB, 8, o.rideBAvailable);
    for (auto& p : LinePoints(kStand + 10, 5, {12, 0, 6}, 1.0f)) objects.push_back(p);
    objects.push_back({{"id", kStand}, {"name", "Stand"},
                       {"components", {{{"type", "TestStand"}, {"linePoints", Refs(kStand + 10, 5)}, {"available", o.standAvailable}}}}});

    json level = LevelWith(objects);
    level["templates"] = {{"Customer", CustomerTemplate()}};
    return level;
}

// The flow test park through the real loop: load it, reach its objects by id.
class ParkFixture : public ::testing::Test {
protected:
    // Two runs with the same seed and the same steps can be compared frame by frame, so the seed
    // is left to the derived fixture.
    explicit ParkFixture(std::uint64_t seed) : t(seed) {}

    eng::test::TestRuntime t;

    // Nothing is loaded by the constructor, so each test calls this first, after setting its
    // options; the accessors below need the level in place.
    void Load(const ParkOptions& o = {}) {
        RegisterFlowTestComponents(t.runtime.registry());
        t.LoadLevel(Park(o));
    }
    // The id must belong to an object in the loaded park, because the result is dereferenced
    // directly.
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    Reception& Desk() { return *Obj(flow::kDesk).GetComponent<Reception>(); }
    TestRide& Ride(int id) { return *Obj(id).GetComponent<TestRide>(); }
};

}  // namespace game::test

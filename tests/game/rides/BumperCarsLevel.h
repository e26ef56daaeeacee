#pragma once

#include "game/rides/BumperCars.h"
#include "tests/game/rides/RideLevel.h"

#include <string>
#include <vector>

namespace game::test {

// The ride park with the carousel alone, plus a walled bumper-car arena east of the desk's
// line, with its line, host zone, ring, hired host, pile and repair zone at the ride offsets
// of the other test rides.
namespace arena {
inline constexpr int kBase = 8000;
// Offsets from kBase beyond the shared ride ones.
inline constexpr int kFirstWall = 30;  // north, south, east, west
inline constexpr int kBumperCarsValue = 13;
// [Units: m] The arena's centre on the ground, the half side of its floor inside the walls,
// and the walls' thickness and height: the shipped arena's sizes, so a rule shown here holds
// in the park (how the shipped arena itself holds its cars is tested on the park's own data).
inline const eng::Vec3 kCentre{0, 0, -21};
inline constexpr float kHalfSide = 4.5f;
inline constexpr float kWallThickness = 0.4f;
inline constexpr float kWallHeight = 1.0f;
// [Units: m] A car's box: width, height, length, as the park's car template has it.
inline const eng::Vec3 kCarSize{1.3f, 0.6f, 1.9f};
enum Wall { kNorth = 0, kSouth = 1, kEast = 2, kWest = 3 };
}  // namespace arena

struct CarSpot {
    eng::Vec3 at;      // [Units: m, from the arena's centre]
    float yaw = 0;     // [Units: degrees]
};

struct ArenaOptions {
    RideOptions ride;
    // The cars, each placed on the floor; by default a row across the arena facing north.
    std::vector<CarSpot> cars{{{-3, 0, 0}, 0}, {{-1, 0, 0}, 0}, {{1, 0, 0}, 0}, {{3, 0, 0}, 0}};
    int unmarkedWall = -1;     // the wall left without its mark, if any
    // Next to no friction, as in the park: a car pressed into a wall at full speed would grip
    // it and climb. Damping slows a coasting car.
    float carFriction = 0.02f;
    float carDamping = 0.8f;   // [Units: 1/s]
    float carBounciness = 0.7f;
    float speed = 10;          // [Units: m/s]
    float rotationSpeed = 2;   // [Units: 1/s]
    bool walkersPassCars = true;
    // Level mistakes, for the load checks.
    bool carBodyUnset = false, carBodyOnChild = false, carKinematic = false, carColliderIsTrigger = false,
         carSitUnset = false;
};

inline json ArenaWall(int id, const std::string& name, eng::Vec3 at, eng::Vec3 size, bool marked) {
    json components = {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}};
    if (marked) components.push_back({{"type", "BumperCarBorder"}});
    return {{"id", id}, {"name", name}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

inline json BumperCarsPark(const ArenaOptions& a = {}) {
    using namespace rides;
    using namespace arena;
    RideParkOptions o;
    o.withFlyingCarpet = false;
    o.withFreeFall = false;
    json level = RidePark(o);
    json& objects = level["objects"];
    for (auto& obj : objects)
        if (obj["id"].get<int>() == flow::kEconomy) obj["components"][0]["bumperCarsValue"] = kBumperCarsValue;
    // Walkers (the player and every customer) pass through cars: a customer boarding or let
    // off inside a hull must not shove it, and a seated rider must not be a post for others.
    if (a.walkersPassCars) {
        for (auto& obj : objects)
            if (obj["id"].get<int>() == flow::kPlayer)
                for (auto& c : obj["components"])
                    if (c["type"] == "RigidBody") c["layer"] = "walkers";
        for (auto& c : level["templates"]["Customer"]["components"])
            if (c["type"] == "RigidBody") c["layer"] = "walkers";
    }

    const int base = kBase;
    const eng::Vec3 c = kCentre;
    const eng::Vec3 lineFront = c + eng::Vec3(0, 0, kHalfSide + 2);
    for (auto& p : LinePoints(base + kFirstLinePoint, a.ride.linePoints, lineFront, 1.0f)) objects.push_back(p);
    objects.push_back(Point(base + kLook, "Look", c + eng::Vec3(0, 1, 0)));
    objects.push_back({{"id", base + kRingCanvas}, {"name", "RingCanvas"}, {"active", false},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children", {{{"id", base + kRing}, {"name", "Ring"},
                                      {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}, {"fillAmount", 0}}}}}}}});
    objects.push_back({{"id", base + kHost}, {"name", "Host"}, {"active", a.ride.host},
                       {"position", {c.x + 7, 0, c.z + kHalfSide + 2}},
                       {"components", {{{"type", "Animator"},
                                        {"controller", {{"layers", {{{"name", "Base Layer"}, {"default", "Idle"},
                                                                     {"states", Loops({"Idle", "Host"})}}}}}}}}}});
    objects.push_back({{"id", base + kPile}, {"name", "Pile"}, {"position", {c.x - 8, 1, c.z + kHalfSide + 2}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}},
                                       {{"type", "MoneyBlock"}, {"moneys", {Ref(base + kPile + 1)}}}}},
                       {"children", {{{"id", base + kPile + 1}, {"name", "Money"}}}}});
    objects.push_back({{"id", base + kFixZone}, {"name", "FixZone"}, {"position", {c.x + 10, 1, c.z + kHalfSide + 2}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 1.5}}, {"isTrigger", true}},
                                       {{"type", "FixArea"}, {"areaFixed", !a.ride.fixZoneBroken}, {"fillDuration", 1}}}}});
    objects.push_back({{"id", base + kUnFix}, {"name", "Broken"}, {"active", false}});
    objects.push_back({{"id", base + kParticle}, {"name", "Sparkle"}, {"components", {{{"type", "ParticleEffect"}}}}});

    // The walls stand on the floor around the square, their inner faces kHalfSide from the centre.
    const float off = kHalfSide + kWallThickness / 2;
    const float len = 2 * (kHalfSide + kWallThickness);
    const float y = kWallHeight / 2;
    const eng::Vec3 alongX{len, kWallHeight, kWallThickness}, alongZ{kWallThickness, kWallHeight, len};
    objects.push_back(ArenaWall(base + kFirstWall + kNorth, "WallNorth", c + eng::Vec3(0, y, off), alongX, a.unmarkedWall != kNorth));
    objects.push_back(ArenaWall(base + kFirstWall + kSouth, "WallSouth", c + eng::Vec3(0, y, -off), alongX, a.unmarkedWall != kSouth));
    objects.push_back(ArenaWall(base + kFirstWall + kEast, "WallEast", c + eng::Vec3(off, y, 0), alongZ, a.unmarkedWall != kEast));
    objects.push_back(ArenaWall(base + kFirstWall + kWest, "WallWest", c + eng::Vec3(-off, y, 0), alongZ, a.unmarkedWall != kWest));

    json cars = json::array();
    for (std::size_t i = 0; i < a.cars.size(); ++i) {
        const int id = base + kFirstSeat + static_cast<int>(i);
        const int sit = base + kFirstSitPoint + static_cast<int>(i);
        const eng::Vec3 at = c + a.cars[i].at;
        json body = {{"type", "RigidBody"},     {"mass", 120},
                     {"linearDamping", a.carDamping}, {"angularDamping", 2},
                     {"friction", a.carFriction}, {"bounciness", a.carBounciness},
                     {"freezeRotationX", true}, {"freezeRotationZ", true},
                     {"freezePositionY", true}, {"continuous", true},
                     {"isKinematic", a.carKinematic}, {"layer", "cars"}};
        if (a.walkersPassCars) body["ignoreLayers"] = {"walkers"};
        json car = {{"type", "BumperCar"}, {"speed", a.speed}, {"rotationSpeed", a.rotationSpeed}};
        if (!a.carBodyUnset) car["rb"] = Ref(a.carBodyOnChild ? id + 100 : id);
        if (!a.carSitUnset) car["sitPosition"] = Ref(sit);
        json collider = {{"type", "BoxCollider"},
                         {"size", {kCarSize.x, kCarSize.y, kCarSize.z}},
                         {"center", {0, kCarSize.y / 2, 0}},
                         {"isTrigger", a.carColliderIsTrigger}};
        json children = {{{"id", sit}, {"name", "Sit"}, {"position", {0, 0.3, 0}}}};
        json components = {collider, car};
        if (a.carBodyOnChild) children.push_back({{"id", id + 100}, {"name", "Chassis"}, {"components", json::array({body})}});
        else components.insert(components.begin(), body);
        cars.push_back({{"id", id}, {"name", "Car" + std::to_string(i)}, {"active", static_cast<int>(i) < a.ride.activeSeats},
                        {"position", {at.x, at.y, at.z}}, {"rotation", {0, a.cars[i].yaw, 0}},
                        {"components", components}, {"children", children}});
    }
    for (auto& car : cars) objects.push_back(car);

    const eng::Vec3 zone = c + eng::Vec3(4, 1, kHalfSide + 2);
    objects.push_back({{"id", base},
                       {"name", "BumperCars"},
                       {"position", {zone.x, zone.y, zone.z}},
                       {"components",
                        {{{"type", "BoxCollider"}, {"size", {1.5, 2, 1.5}}, {"isTrigger", true}},
                         {{"type", "BumperCars"},
                          {"lookPoint", Ref(base + kLook)},
                          {"linePoints", Refs(base + kFirstLinePoint, a.ride.linePoints)},
                          {"bumperCars", Refs(base + kFirstSeat, static_cast<int>(a.cars.size()))},
                          {"useLimit", a.ride.useLimit},
                          {"fixArea", Ref(base + kFixZone)},
                          {"unFixObject", Ref(base + kUnFix)},
                          {"fixParticle", Ref(base + kParticle)},
                          {"fillImageCanvas", Ref(base + kRingCanvas)},
                          {"fillImage", Ref(base + kRing)},
                          {"host", Ref(base + kHost)},
                          {"hostAnimator", Ref(base + kHost)},
                          {"moneyBlock", Ref(base + kPile)}}}}});
    return level;
}

}  // namespace game::test

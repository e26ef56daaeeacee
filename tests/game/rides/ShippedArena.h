#pragma once

#include "engine/physics/BoxCollider.h"
#include "game/rides/BumperCar.h"
#include "game/rides/BumperCarBorder.h"
#include "game/GameModule.h"
#include "tests/common/OpenPark.h"
#include "tests/common/TestRuntime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace game::test {

// The shipped park's bumper-car arena, read from the park's own level file, so the cars,
// walls and floor tested are the ones players get.
namespace shipped {
inline constexpr int kGround = 200, kMaterials = 4;  // the ground, and the materials it is drawn with
inline constexpr int kArena = 2790;       // the arena's root: floor, walls, gate, cars, ride
inline constexpr int kFloor = 1302;       // its floor, in the middle of the walls
inline constexpr int kRide = 1300;        // the BumperCars ride
inline constexpr int kArenaHost = 1320;   // its hired host
inline constexpr int kDeskHost = 524;     // the desk's hired host
inline constexpr int kFirstTutorial = 2005, kOldSaveUpgrade = 623;  // they steer the pads this level drops
inline constexpr int kCarCount = 6;

inline const std::string& ParkFile() {
    static const std::string file = eng::test::SourcePath("levels/IdleBase.json");
    return file;
}

inline bool Has(const nlohmann::json& o, const std::string& type) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c.value("type", "") == type) return true;
    return false;
}

// The arena's root switched on with all six cars, its other children filtered by `keep`.
template <class Keep>
nlohmann::json ArenaRoot(const nlohmann::json& park, Keep keep) {
    for (const auto& o : park.at("objects")) {
        if (o.value("id", 0) != kArena) continue;
        nlohmann::json arena = o;
        arena["active"] = true;
        nlohmann::json children = nlohmann::json::array();
        for (auto c : arena["children"]) {
            if (!keep(c)) continue;
            if (c.value("template", "") == "BumperCar") c["active"] = true;
            children.push_back(c);
        }
        arena["children"] = children;
        return arena;
    }
    throw std::runtime_error(ParkFile() + ": no bumper-car arena " + std::to_string(kArena));
}

// The arena's floor, walls, gate and six cars on the park's ground, and nothing else: the
// cars drive only when a test says so.
inline nlohmann::json ArenaAlone() {
    const nlohmann::json park = ReadLevel(ParkFile());
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& o : park.at("objects"))
        if (o.value("id", 0) == kGround || o.value("id", 0) == kMaterials) objects.push_back(o);
    objects.push_back(ArenaRoot(park, [](const nlohmann::json& c) {
        return c.value("template", "") == "BumperCar" || Has(c, "BumperCarBorder") || c.value("id", 0) == kFloor;
    }));
    const nlohmann::json& car = park.at("templates").at("BumperCar");
    return {{"format", 1},
            {"scene", "BumperArena"},
            {"templates", {{"BumperCar", car}}},
            {"objects", objects}};
}

// The park's frame (managers, ground, fences, desk, exits) with the arena alone in it: no
// price pads (so every other ride, stand and worker stays locked) and no scenery. The arena stands open
// with its six cars and its hired host, and the desk has its hired host too, so visitors
// come, ride and leave with nobody at the stick. Nobody repairs either, so the arena is
// given no repair zone and never breaks down.
inline nlohmann::json ArenaPark() {
    nlohmann::json park = ReadLevel(ParkFile());
    nlohmann::json objects = nlohmann::json::array();
    for (auto o : park.at("objects")) {
        const int id = o.value("id", 0);
        if (id == kFirstTutorial || id == kOldSaveUpgrade) continue;
        if (id == kArena) {
            o = ArenaRoot(park, [](const nlohmann::json&) { return true; });
            for (auto& c : o["children"]) {
                if (c.value("id", 0) == kArenaHost) c["active"] = true;
                if (c.value("id", 0) == kRide)
                    for (auto& comp : c["components"]) comp.erase("fixArea");
            }
            objects.push_back(o);
            continue;
        }
        if (id == kDeskHost) o["active"] = true;
        // Without the pads the other places stay switched off as the level has them.
        const bool pad = !PadIds(nlohmann::json{{"objects", nlohmann::json::array({o})}}).empty();
        const bool scenery = o.contains("template") || Has(o, "ObjectFader") || Has(o, "CurvePath") ||
                             o.value("name", "") == "Tree";
        if (pad || scenery) continue;
        objects.push_back(o);
    }
    park["objects"] = objects;
    park["scene"] = "BumperArenaPark";
    return park;
}

// [Units: m] How far the footprints of two upright boxes overlap across the floor: the
// smallest push that parts them (0 when they are apart or at different heights).
inline float Overlap(const eng::BoxCollider& a, const eng::BoxCollider& b) {
    struct Footprint {
        eng::Vec3 centre;
        std::array<eng::Vec3, 2> axes;  // across the floor, unit length
        std::array<float, 2> half;
        float bottom, top;
    };
    auto footprint = [](const eng::BoxCollider& c) {
        const eng::Transform& t = c.transform();
        const eng::Vec3 size = c.size * t.lossyScale();
        const eng::Vec3 centre = t.TransformPoint(c.center);
        Footprint f{centre, {t.rotation() * eng::Vec3(1, 0, 0), t.rotation() * eng::Vec3(0, 0, 1)}, {size.x / 2, size.z / 2},
                    centre.y - size.y / 2, centre.y + size.y / 2};
        for (auto& axis : f.axes) axis = glm::normalize(eng::Vec3(axis.x, 0, axis.z));
        return f;
    };
    const Footprint fa = footprint(a), fb = footprint(b);
    if (fa.top <= fb.bottom || fb.top <= fa.bottom) return 0;
    float least = std::numeric_limits<float>::max();
    const eng::Vec3 gap = eng::Vec3(fb.centre.x - fa.centre.x, 0, fb.centre.z - fa.centre.z);
    for (const Footprint* f : {&fa, &fb})
        for (const eng::Vec3& axis : f->axes) {
            auto reach = [&axis](const Footprint& g) {
                return g.half[0] * std::abs(glm::dot(g.axes[0], axis)) + g.half[1] * std::abs(glm::dot(g.axes[1], axis));
            };
            const float depth = reach(fa) + reach(fb) - std::abs(glm::dot(gap, axis));
            if (depth <= 0) return 0;
            least = std::min(least, depth);
        }
    return least;
}

// The worst a run of the arena came to, measured after every physics step.
struct ArenaWatch {
    // [Units: steps] A depth held this long is a car pressed into the wall, not the one step
    // a hard knock takes to be pushed back out.
    static constexpr std::size_t kHeldSteps = 5;

    float floorTop = 0;      // [Units: m] the ground's top face
    float maxRise = 0;       // [Units: m] highest a car's underside came above the floor
    float maxWallDepth = 0;  // [Units: m] deepest a car went into a wall or the gate, for a step
    float maxHeldDepth = 0;  // [Units: m] deepest a car stayed in a wall for kHeldSteps steps
    float maxCarDepth = 0;   // [Units: m] deepest two cars went into each other
    // [Units: m] furthest a car's centre came from the floor's middle along either of its
    // sides; inside the walls it stays within half the floor less half a car's width
    float maxOffCentre = 0;
    eng::Vec3 floorCentre{0, 0, 0};
    eng::Quat floorToLocal{1, 0, 0, 0};
    std::vector<eng::Ref<BumperCar>> cars;
    std::vector<eng::Ref<eng::BoxCollider>> walls;
    std::vector<std::vector<float>> recent;  // per car, its wall depth over the last steps

    void Attach(eng::Scene& scene) {
        for (BumperCar* car : scene.FindAll<BumperCar>()) cars.push_back(car->RefAs<BumperCar>());
        for (BumperCarBorder* wall : scene.FindAll<BumperCarBorder>())
            walls.push_back(wall->object().GetComponent<eng::BoxCollider>()->RefAs<eng::BoxCollider>());
        recent.assign(cars.size(), {});
        const eng::Transform& floor = scene.FindById(kFloor)->transform();
        floorCentre = floor.position();
        floorToLocal = glm::inverse(floor.rotation());
        const eng::SceneObject* ground = scene.FindById(kGround);
        const auto* box = ground->GetComponent<eng::BoxCollider>();
        floorTop = ground->transform().TransformPoint(box->center + eng::Vec3(0, box->size.y / 2, 0)).y;
    }
    void Measure() {
        std::vector<const eng::BoxCollider*> bodies;
        for (std::size_t i = 0; i < cars.size(); ++i) {
            const BumperCar* car = cars[i].get();
            if (!car) continue;
            maxRise = std::max(maxRise, car->transform().position().y - floorTop);
            const eng::Vec3 local = floorToLocal * (car->transform().position() - floorCentre);
            maxOffCentre = std::max({maxOffCentre, std::abs(local.x), std::abs(local.z)});
            bodies.push_back(car->object().GetComponent<eng::BoxCollider>());
            float depth = 0;
            for (const auto& wall : walls)
                if (wall) depth = std::max(depth, Overlap(*bodies.back(), *wall));
            maxWallDepth = std::max(maxWallDepth, depth);
            std::vector<float>& last = recent[i];
            last.push_back(depth);
            if (last.size() > kHeldSteps) last.erase(last.begin());
            if (last.size() == kHeldSteps) maxHeldDepth = std::max(maxHeldDepth, *std::min_element(last.begin(), last.end()));
        }
        for (std::size_t i = 0; i < bodies.size(); ++i)
            for (std::size_t j = i + 1; j < bodies.size(); ++j) maxCarDepth = std::max(maxCarDepth, Overlap(*bodies[i], *bodies[j]));
    }
};

}  // namespace shipped
}  // namespace game::test

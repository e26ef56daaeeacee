#pragma once

#include "engine/level/LevelLoader.h"
#include "game/rides/Carousel.h"
#include "game/rides/FlyingCarpet.h"
#include "game/rides/FreeFall.h"
#include "game/rides/RidesModule.h"
#include "game/progression/FixArea.h"
#include "game/progression/FixAreaManager.h"
#include "tests/game/flow/FlowLevel.h"

#include <functional>
#include <string>
#include <vector>

namespace game::test {

// The flow test park with the three animated rides south of the desk, each with its line, host
// zone, boarding ring, hired host, money pile, repair zone, broken sign, repair effect and a
// moving part carrying its seats. The desk's test rides are switched unavailable, so admitted
// customers only go to these rides.
namespace rides {
inline constexpr int kCarousel = 5000, kFlyingCarpet = 6000, kFreeFall = 7000, kFixManager = 1250;
// Offsets from a ride's base id.
inline constexpr int kLook = 1, kRingCanvas = 2, kRing = 3, kHost = 4, kPile = 5, kFixZone = 7, kUnFix = 8,
                     kParticle = 9, kFirstLinePoint = 10, kPart = 40, kFirstSeat = 50, kFirstSitPoint = 70;
inline constexpr int kCarouselValue = 7, kFlyingCarpetValue = 9, kFreeFallValue = 11;
}  // namespace rides

struct RideOptions {
    int seats = 4;        // seats in the list
    int activeSeats = 4;  // the first this many are switched on
    int linePoints = 10;
    bool host = false;
    int useLimit = 3;
    bool fixZoneBroken = false;  // the repair zone starts broken in the level
};

struct RideParkOptions {
    ParkOptions park;
    RideOptions carousel, flyingCarpet, freeFall;
    bool withFlyingCarpet = true, withFreeFall = true;
    double dropLength = 8;        // [Units: s] the tower's drop state
    bool towerHasAction = true, towerHasDrop = true, towerHasRest = true;
    float fixAreaChance = 0;
    int maxActiveFixAreas = 2;
};

// [Units: m] Where each ride stands along the park's south side.
inline eng::Vec3 RideSpot(int base) {
    switch (base) {
        case rides::kCarousel: return {-14, 0, -16};
        case rides::kFlyingCarpet: return {0, 0, -16};
        default: return {14, 0, -16};
    }
}
inline eng::Vec3 HostZoneOf(int base) { return RideSpot(base) + eng::Vec3(0, 1, 0); }
inline eng::Vec3 FixZoneOf(int base) { return RideSpot(base) + eng::Vec3(4, 1, 0); }

inline json Ref(int id) { return "#" + std::to_string(id); }

inline json TowerController(const RideParkOptions& o, eng::Vec3 at) {
    json states = json::object();
    if (o.towerHasRest) states["Empty"] = {{"length", 1}, {"loop", true}};
    json drop = {{"length", o.dropLength},
                 {"motion", {{"position", {{0, {at.x, at.y, at.z}}, {0.5, {at.x, at.y + 10, at.z}}, {1, {at.x, at.y, at.z}}}}}}};
    if (o.towerHasRest) drop["next"] = "Empty";
    states[o.towerHasDrop ? "FreeFall" : "Drop"] = drop;
    json params = json::object();
    params[o.towerHasAction ? "Action" : "Go"] = "trigger";
    json layer = {{"name", "Base Layer"}, {"states", states}};
    if (o.towerHasRest) layer["default"] = "Empty";
    else layer["default"] = o.towerHasDrop ? "FreeFall" : "Drop";
    if (o.towerHasRest)
        layer["transitions"] = {{{"from", "Empty"}, {"to", o.towerHasDrop ? "FreeFall" : "Drop"},
                                 {"trigger", o.towerHasAction ? "Action" : "Go"}}};
    return {{"parameters", params}, {"layers", {layer}}};
}

inline void AddRide(std::vector<json>& objects, int base, const std::string& type, const std::string& seatType,
                    const RideOptions& r, const RideParkOptions& o) {
    using namespace rides;
    const eng::Vec3 at = RideSpot(base);
    for (auto& p : LinePoints(base + kFirstLinePoint, r.linePoints, at + eng::Vec3(0, 0, 4), 1.0f)) objects.push_back(p);
    objects.push_back(Point(base + kLook, "Look", at + eng::Vec3(0, 1, -3)));
    objects.push_back({{"id", base + kRingCanvas}, {"name", "RingCanvas"}, {"active", false},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children", {{{"id", base + kRing}, {"name", "Ring"},
                                      {"components", {{{"type", "UIImage"}, {"fillMethod", "Radial"}, {"fillAmount", 0}}}}}}}});
    objects.push_back({{"id", base + kHost}, {"name", "Host"}, {"active", r.host}, {"position", {at.x + 2, 0, at.z}},
                       {"components", {{{"type", "Animator"},
                                        {"controller", {{"layers", {{{"name", "Base Layer"}, {"default", "Idle"},
                                                                     {"states", Loops({"Idle", "Host"})}}}}}}}}}});
    objects.push_back({{"id", base + kPile}, {"name", "Pile"}, {"position", {at.x - 4, 1, at.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}},
                                       {{"type", "MoneyBlock"}, {"moneys", {Ref(base + kPile + 1)}}}}},
                       {"children", {{{"id", base + kPile + 1}, {"name", "Money"}}}}});
    const eng::Vec3 fix = FixZoneOf(base);
    objects.push_back({{"id", base + kFixZone}, {"name", "FixZone"}, {"position", {fix.x, fix.y, fix.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 1.5}}, {"isTrigger", true}},
                                       {{"type", "FixArea"}, {"areaFixed", !r.fixZoneBroken}, {"fillDuration", 1}}}}});
    objects.push_back({{"id", base + kUnFix}, {"name", "Broken"}, {"active", false}});
    objects.push_back({{"id", base + kParticle}, {"name", "Sparkle"}, {"components", {{{"type", "ParticleEffect"}}}}});

    // The moving part, its seats in a row on it, each with its seat point.
    json seats = json::array();
    json seatRefs = json::array();
    for (int i = 0; i < r.seats; ++i) {
        const float x = (static_cast<float>(i) - 2.0f) * 1.2f;
        seats.push_back({{"id", base + kFirstSeat + i}, {"name", "Seat" + std::to_string(i)}, {"active", i < r.activeSeats},
                         {"position", {x, 0, 0}},
                         {"components", {{{"type", seatType}, {"sitPosition", Ref(base + kFirstSitPoint + i)}}}},
                         {"children", {{{"id", base + kFirstSitPoint + i}, {"name", "Sit"}}}}});
        seatRefs.push_back(Ref(base + kFirstSeat + i));
    }
    const eng::Vec3 part = at + eng::Vec3(0, 0, -4);
    json partAnimator;
    if (type == "FreeFall") {
        partAnimator = {{"type", "Animator"}, {"controller", TowerController(o, part)}};
    } else {
        partAnimator = {{"type", "Animator"}, {"enabled", false},
                        {"controller", {{"layers", {{{"name", "Base Layer"}, {"default", "Turn"},
                                                      {"states", {{"Turn", {{"loop", true},
                                                                            {"motion", {{"spin", {{"axis", {0, 1, 0}}, {"speed", 30}}}}}}}}}}}}}}};
    }
    objects.push_back({{"id", base + kPart}, {"name", "Part"}, {"position", {part.x, part.y, part.z}},
                       {"components", {partAnimator}}, {"children", seats}});

    json ride = {{"type", type},
                 {"lookPoint", Ref(base + kLook)},
                 {"linePoints", Refs(base + kFirstLinePoint, r.linePoints)},
                 {"useLimit", r.useLimit},
                 {"fixArea", Ref(base + kFixZone)},
                 {"unFixObject", Ref(base + kUnFix)},
                 {"fixParticle", Ref(base + kParticle)},
                 {"fillImageCanvas", Ref(base + kRingCanvas)},
                 {"fillImage", Ref(base + kRing)},
                 {"host", Ref(base + kHost)},
                 {"hostAnimator", Ref(base + kHost)},
                 {"moneyBlock", Ref(base + kPile)}};
    if (type == "Carousel") ride["carouselSeats"] = seatRefs;
    if (type == "FlyingCarpet") ride["flyingCarpetSeats"] = seatRefs;
    if (type == "FreeFall") ride["freeFallSeats"] = seatRefs;
    if (type == "FreeFall") ride["animator"] = Ref(base + kPart);
    else ride["animators"] = {Ref(base + kPart)};
    const eng::Vec3 zone = HostZoneOf(base);
    objects.push_back({{"id", base}, {"name", type}, {"position", {zone.x, zone.y, zone.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 1.5}}, {"isTrigger", true}}, ride}}});
}

inline json RidePark(const RideParkOptions& o = {}) {
    using namespace rides;
    ParkOptions p = o.park;
    p.rideB = false;
    json level = Park(p);
    json& objects = level["objects"];
    for (auto& obj : objects) {
        const int id = obj["id"].get<int>();
        if (id == flow::kRideA) obj["components"][0]["available"] = false;
        if (id == flow::kEconomy) {
            obj["components"][0]["carouselValue"] = kCarouselValue;
            obj["components"][0]["flyingCarpetValue"] = kFlyingCarpetValue;
            obj["components"][0]["freeFallValue"] = kFreeFallValue;
        }
    }
    std::vector<json> extra;
    extra.push_back({{"id", kFixManager}, {"name", "FixAreaManager"},
                     {"components", {{{"type", "FixAreaManager"}, {"fixAreaChance", o.fixAreaChance},
                                      {"maxActiveFixAreas", o.maxActiveFixAreas}}}}});
    AddRide(extra, kCarousel, "Carousel", "CarouselSeat", o.carousel, o);
    if (o.withFlyingCarpet) AddRide(extra, kFlyingCarpet, "FlyingCarpet", "FlyingCarpetSeat", o.flyingCarpet, o);
    if (o.withFreeFall) AddRide(extra, kFreeFall, "FreeFall", "FreeFallSeat", o.freeFall, o);
    for (auto& e : extra) objects.push_back(e);
    return level;
}

inline void RegisterRideTestComponents(eng::ComponentRegistry& r) { RegisterFlowTestComponents(r); }

}  // namespace game::test

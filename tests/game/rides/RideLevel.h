#pragma once

#include "engine/level/LevelLoader.h"
#include "game/rides/Carousel.h"
#include "game/rides/FerrisWheel.h"
#include "game/rides/FlyingCarpet.h"
#include "game/rides/FreeFall.h"
#include "game/rides/Gondola.h"
#include "game/rides/HorrorTrain.h"
#include "game/rides/HorrorTrainCarriage.h"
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
// The rides that move by code; each stands where one of the animated rides does, so a test
// level holds them in place of those.
inline constexpr int kFerrisWheel = 9000, kGondola = 10000, kHorrorTrain = 11000;
// Offsets from a ride's base id.
inline constexpr int kLook = 1, kRingCanvas = 2, kRing = 3, kHost = 4, kPile = 5, kFixZone = 7, kUnFix = 8,
                     kParticle = 9, kFirstLinePoint = 10, kPart = 40, kFirstSeat = 50, kFirstSitPoint = 70,
                     kFirstWalkPoint = 90;
// Carriage c of a horror train at base + kFirstCarriage + c * kCarriageStride, then its four
// points, its effect object and its exit effect.
inline constexpr int kFirstCarriage = 100, kCarriageStride = 20, kEntryTurn = 1, kEntry = 2, kExit = 3, kExitTurn = 4,
                     kCarriageEffect = 5, kCarriageExitEffect = 6;
inline constexpr int kCarouselValue = 7, kFlyingCarpetValue = 9, kFreeFallValue = 11, kFerrisWheelValue = 13,
                     kGondolaValue = 15, kHorrorTrainValue = 17;
}  // namespace rides

struct RideOptions {
    int seats = 4;        // seats in the list
    int activeSeats = 4;  // the first this many are switched on
    int linePoints = 10;
    bool host = false;
    int useLimit = 3;
    bool fixZoneBroken = false;  // the repair zone starts broken in the level
    json fields = json::object();  // the ride's own fields beyond the defaults
    float partYaw = 0;             // [Units: degrees] the moving part turned about the vertical
    // Horror train: seats per carriage, and each carriage's trip scaled from the 5 + 2 + 3 + 5
    // units of the first (one entry per carriage).
    int seatsPerCarriage = 4;
    std::vector<float> tripScale = {1.0f};
    json carriageFields = json::object();  // fields merged into every carriage
};

struct RideParkOptions {
    ParkOptions park;
    RideOptions carousel, flyingCarpet, freeFall, ferrisWheel, gondola, horrorTrain;
    bool withCarousel = true, withFlyingCarpet = true, withFreeFall = true;
    // One of the code-driven rides in place of the animated ride at the same spot.
    bool withFerrisWheel = false, withGondola = false, withHorrorTrain = false;
    double dropLength = 8;        // [Units: s] the tower's drop state
    bool towerHasAction = true, towerHasDrop = true, towerHasRest = true;
    float fixAreaChance = 0;
    int maxActiveFixAreas = 2;
};

// [Units: m] Where each ride stands along the park's south side.
inline eng::Vec3 RideSpot(int base) {
    switch (base) {
        case rides::kCarousel:
        case rides::kFerrisWheel: return {-14, 0, -16};
        case rides::kFlyingCarpet:
        case rides::kGondola: return {0, 0, -16};
        default: return {14, 0, -16};
    }
}
inline eng::Vec3 HostZoneOf(int base) { return RideSpot(base) + eng::Vec3(0, 1, 0); }
inline eng::Vec3 FixZoneOf(int base) { return RideSpot(base) + eng::Vec3(4, 1, 0); }

inline std::string Ref(int id) { return "#" + std::to_string(id); }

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
    return {{"parameters", params}, {"layers", json::array({layer})}};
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

    // The moving part, its seats in a row on it, each with its seat point. Seats boarded from
    // the ground get a boarding point each, between the line and the ride; the Ferris wheel's
    // seats are its cabins; the horror train's ride on its carriages.
    const bool groundBoarded = type == "FerrisWheel" || type == "Gondola";
    const bool train = type == "HorrorTrain";
    json seats = json::array();
    json seatRefs = json::array();
    for (int i = 0; i < r.seats; ++i) {
        const float x = (static_cast<float>(i) - 2.0f) * 1.2f;
        json seat = {{"type", seatType}, {"sitPosition", Ref(base + kFirstSitPoint + i)}};
        if (groundBoarded) {
            seat["walkPosition"] = Ref(base + kFirstWalkPoint + i);
            objects.push_back(Point(base + kFirstWalkPoint + i, "Boarding", at + eng::Vec3(x, 0, 2)));
        }
        const int carriage = i / std::max(1, r.seatsPerCarriage);
        if (train) seat["carriage"] = Ref(base + kFirstCarriage + carriage * kCarriageStride);
        json comps = json::array({seat});
        if (type == "FerrisWheel") comps.push_back({{"type", "FerrisWheelCabin"}, {"enabled", false}});
        const float seatX = train ? static_cast<float>(i % std::max(1, r.seatsPerCarriage)) * 0.8f : x;
        seats.push_back({{"id", base + kFirstSeat + i}, {"name", "Seat" + std::to_string(i)}, {"active", i < r.activeSeats},
                         {"position", {seatX, 0, 0}}, {"components", comps},
                         {"children", {{{"id", base + kFirstSitPoint + i}, {"name", "Sit"}, {"position", {0, 0.5, 0}}}}}});
        seatRefs.push_back(Ref(base + kFirstSeat + i));
    }
    const eng::Vec3 part = at + eng::Vec3(0, 0, -4);
    json partChildren = seats;
    if (train) {
        // Each carriage has its own station along X; its trip runs 5 units back to the entry
        // turn, 2 across to the entrance, and from the exit 3 to the exit turn and 5 home,
        // scaled by its trip scale. The points share the carriage's parent, the moving part.
        partChildren = json::array();
        for (std::size_t c = 0; c < r.tripScale.size(); ++c) {
            const int id = base + kFirstCarriage + static_cast<int>(c) * kCarriageStride;
            const float k = r.tripScale[c];
            const eng::Vec3 station(static_cast<float>(c) * 4.0f - 4.0f, 0, 0);
            const eng::Vec3 legs[] = {{0, 0, -5}, {2, 0, -5}, {3, 0, -1}, {3, 0, -4}};
            const float yaws[] = {180, 270, 45, 90};
            const char* names[] = {"entryTurnPos", "entryPos", "exitPos", "exitTurnPos"};
            json carriage = {{"type", "HorrorTrainCarriage"}, {"particle", Ref(id + kCarriageEffect)},
                             {"exitParticle", Ref(id + kCarriageExitEffect)}};
            for (int p = 0; p < 4; ++p) {
                partChildren.push_back(Point(id + 1 + p, names[p], station + legs[p] * k, yaws[p]));
                carriage[names[p]] = Ref(id + 1 + p);
            }
            json carried = json::array();
            json carriedRefs = json::array();
            for (std::size_t i = 0; i < seats.size(); ++i) {
                if (static_cast<int>(i) / std::max(1, r.seatsPerCarriage) != static_cast<int>(c)) continue;
                carried.push_back(seats[i]);
                carriedRefs.push_back(Ref(base + kFirstSeat + static_cast<int>(i)));
            }
            carriage["horrorTrainSeats"] = carriedRefs;
            carriage.update(r.carriageFields);
            carried.push_back({{"id", id + kCarriageEffect}, {"name", "Fog"}, {"active", false}});
            carried.push_back({{"id", id + kCarriageExitEffect}, {"name", "Burst"}, {"components", {{{"type", "ParticleEffect"}}}}});
            partChildren.push_back({{"id", id}, {"name", "Carriage" + std::to_string(c)},
                                    {"position", {station.x, station.y, station.z}}, {"components", json::array({carriage})},
                                    {"children", carried}});
        }
    }
    json partAnimator;
    if (groundBoarded || train) {
        partAnimator = nullptr;
    } else if (type == "FreeFall") {
        partAnimator = {{"type", "Animator"}, {"controller", TowerController(o, part)}};
    } else {
        partAnimator = {{"type", "Animator"}, {"enabled", false},
                        {"controller", {{"layers", {{{"name", "Base Layer"}, {"default", "Turn"},
                                                      {"states", {{"Turn", {{"loop", true},
                                                                            {"motion", {{"spin", {{"axis", {0, 1, 0}}, {"speed", 30}}}}}}}}}}}}}}};
    }
    json partObject = {{"id", base + kPart}, {"name", "Part"}, {"position", {part.x, part.y, part.z}},
                       {"rotation", {0, r.partYaw, 0}}, {"children", partChildren}};
    partObject["components"] = partAnimator.is_null() ? json::array() : json::array({partAnimator});
    objects.push_back(partObject);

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
    if (type == "FerrisWheel") {
        ride["ferrisWheelSeats"] = seatRefs;
        ride["ferrisWheelCabins"] = seatRefs;
        ride["wheel"] = Ref(base + kPart);
    } else if (type == "Gondola") {
        ride["gondolaSeats"] = seatRefs;
        ride["gondolaPivot"] = Ref(base + kPart);
    } else if (type == "HorrorTrain") {
        ride["horrorTrainSeats"] = seatRefs;
    } else if (type == "FreeFall") {
        ride["animator"] = Ref(base + kPart);
    } else {
        ride["animators"] = {Ref(base + kPart)};
    }
    ride.update(r.fields);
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
            obj["components"][0]["ferrisWheelValue"] = kFerrisWheelValue;
            obj["components"][0]["gondolaValue"] = kGondolaValue;
            obj["components"][0]["horrorTrainValue"] = kHorrorTrainValue;
        }
    }
    std::vector<json> extra;
    extra.push_back({{"id", kFixManager}, {"name", "FixAreaManager"},
                     {"components", {{{"type", "FixAreaManager"}, {"fixAreaChance", o.fixAreaChance},
                                      {"maxActiveFixAreas", o.maxActiveFixAreas}}}}});
    if (o.withCarousel && !o.withFerrisWheel) AddRide(extra, kCarousel, "Carousel", "CarouselSeat", o.carousel, o);
    if (o.withFlyingCarpet && !o.withGondola)
        AddRide(extra, kFlyingCarpet, "FlyingCarpet", "FlyingCarpetSeat", o.flyingCarpet, o);
    if (o.withFreeFall && !o.withHorrorTrain) AddRide(extra, kFreeFall, "FreeFall", "FreeFallSeat", o.freeFall, o);
    if (o.withFerrisWheel) AddRide(extra, kFerrisWheel, "FerrisWheel", "FerrisWheelSeat", o.ferrisWheel, o);
    if (o.withGondola) AddRide(extra, kGondola, "Gondola", "GondolaSeat", o.gondola, o);
    if (o.withHorrorTrain) AddRide(extra, kHorrorTrain, "HorrorTrain", "HorrorTrainSeat", o.horrorTrain, o);
    for (auto& e : extra) objects.push_back(e);
    return level;
}

inline void RegisterRideTestComponents(eng::ComponentRegistry& r) { RegisterFlowTestComponents(r); }

}  // namespace game::test

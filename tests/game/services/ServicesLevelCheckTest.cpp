/*
 * Checks that a broken level is refused with an error that says where the trouble is. Each case
 * starts from a working park and spoils it in one place, either through the options before the
 * JSON is built or by editing the JSON afterwards. The load must then throw a LevelError whose
 * text holds both the file name and the fragment the case expects.
 */
#include "engine/level/LevelError.h"
#include "tests/game/services/ServicesLevel.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using namespace test::services;
using test::json;
using test::ServicesOptions;

// The fields of component `type` on object `id`.
json& ComponentOf(json& level, int id, const std::string& type) {
    // Looks at top-level objects and not at their children. The result refers into `level`, so
    // erasing through it changes the level itself.
    for (auto& o : level["objects"])
        if (o.value("id", 0) == id)
            for (auto& c : o["components"])
                if (c["type"] == type) return c;
    // Throwing makes a wrong id or type in a case fail at once, instead of loading an unspoiled
    // level.
    throw std::runtime_error("no " + type + " on #" + std::to_string(id));
}

// Goes one level of children deep, enough for the shelf's slots: kShelf + 2 is the slot with index
// 1.
json& ObjectOf(json& level, int id) {
    for (auto& o : level["objects"]) {
        if (o.value("id", 0) == id) return o;
        if (o.contains("children"))
            for (auto& child : o["children"])
                if (child.value("id", 0) == id) return child;
    }
    throw std::runtime_error("no #" + std::to_string(id));
}

// `options` may be null and is then skipped, but `edit` is called unchecked, so a case with
// nothing to edit passes NoEdit().
struct CheckCase {
    const char* name;
    std::function<void(ServicesOptions&)> options;
    std::function<void(json&)> edit;
    const char* expected;  // part of the message that names the place
};

// Adds the toilet and a worker, which the defaults leave out, so the cases aimed at them have
// something to spoil.
ServicesOptions Everything() {
    ServicesOptions o;
    o.toilet = true;
    o.workers = 1;
    return o;
}

// The lambda runs later, inside the test. It copies `type` and `field` as pointers, so they must
// outlive the cases, as string literals do.
auto Erase(int id, const char* type, const char* field) {
    return [=](json& level) { ComponentOf(level, id, type).erase(field); };
}
auto NoEdit() {
    return [](json&) {};
}

class ServicesLevelCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ServicesLevelCheck, NamesTheFileAndThePlace) {
    const CheckCase& c = GetParam();
    ServicesOptions o = Everything();
    if (c.options) c.options(o);
    json level = test::ServicesPark(o);
    c.edit(level);
    eng::test::TestRuntime t;
    test::RegisterFlowTestComponents(t.runtime.registry());
    try {
        t.LoadLevel(level, "services.json");
        // Reached when the load did not throw, which is itself a failure.
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("services.json"), std::string::npos) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
}

// A count of zero leaves the field as an empty list, while Erase removes the key. The case names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServicesLevelCheck,
    ::testing::Values(
        CheckCase{"WorkerWithoutRoom", [](ServicesOptions& o) { o.workerCapacity = 0; }, NoEdit(), "capacity"},
        CheckCase{"WorkerWithoutAgent", nullptr, Erase(kFirstWorker, "Staff", "agent"), "agent"},
        CheckCase{"WorkerWithoutShelf", nullptr, Erase(kFirstWorker, "Staff", "itemShelf"), "itemShelf"},
        CheckCase{"StandWithoutLinePoints", [](ServicesOptions& o) { o.hotDog.linePoints = 0; }, NoEdit(), "linePoints"},
        CheckCase{"StandWithoutStock", [](ServicesOptions& o) { o.hotDog.loadBars = 0; }, NoEdit(), "loadBarObjects"},
        CheckCase{"StandWithoutFood", nullptr, Erase(kHotDog, "HotDogStand", "foodPrefab"), "foodPrefab"},
        CheckCase{"StandWithoutFoodSpawn", nullptr, Erase(kHotDog, "HotDogStand", "foodSpawnPosition"), "foodSpawnPosition"},
        CheckCase{"StandWithoutPile", nullptr, Erase(kHotDog, "HotDogStand", "moneyBlock"), "moneyBlock"},
        CheckCase{"StandWithoutDeliverPoint", nullptr, Erase(kHotDog, "HotDogStand", "deliverPoint"), "deliverPoint"},
        CheckCase{"DeliverPointOutsideTheStand", [](ServicesOptions& o) { o.hotDog.deliverInside = false; }, NoEdit(),
                  "deliverPoint"},
        CheckCase{"StandsWithoutStaffManager", [](ServicesOptions& o) { o.staffManager = false; }, NoEdit(), "StaffManager"},
        CheckCase{"ToiletWithoutLinePoints", [](ServicesOptions& o) { o.toiletLinePoints = 0; }, NoEdit(), "linePoints"},
        CheckCase{"ToiletWithoutPosition", nullptr, Erase(kToilet, "PortableToilet", "toiletPosition"), "toiletPosition"},
        CheckCase{"ToiletWithoutRepairZone", nullptr, Erase(kToilet, "PortableToilet", "fixArea"), "fixArea"},
        CheckCase{"ToiletWithoutPile", nullptr, Erase(kToilet, "PortableToilet", "moneyBlock"), "moneyBlock"},
        CheckCase{"ShelfOutsideItsVolume", [](ServicesOptions& o) { o.shelfOriginInside = false; }, NoEdit(),
                  "own position"},
        CheckCase{"ShelfSlotWithoutStackItem", nullptr,
                  [](json& level) { ObjectOf(level, kShelf + 2)["components"] = json::array(); }, "itemList"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace game

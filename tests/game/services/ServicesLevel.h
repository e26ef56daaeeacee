/*
 * Builds a complete test park as JSON and loads it into a simulated runtime, so that tests can
 * drive stands, shelf, toilet and workers through real frames. An options struct chooses what the
 * park contains; the builder patches the player and economy of the flow park, appends the extra
 * objects, and the fixture loads the result. Objects find one another through numeric ids, and the
 * fixture's accessors rebuild those ids from the same constants and offsets. Builder and accessors
 * must therefore change together. Load has to run before any accessor is used.
 */
#pragma once

#include "engine/level/LevelLoader.h"
#include "engine/particles/ParticleEffect.h"
#include "game/characters/StackItem.h"
#include "game/core/ParkStats.h"
#include "game/progression/FixArea.h"
#include "game/progression/FixAreaManager.h"
#include "game/services/HotDogStand.h"
#include "game/services/IceCreamStand.h"
#include "game/services/ItemShelf.h"
#include "game/services/PortableToilet.h"
#include "game/services/Staff.h"
#include "game/services/StaffManager.h"
#include "tests/game/flow/FlowLevel.h"

#include <functional>
#include <string>
#include <vector>

namespace game::test {

// The flow test park with a supply room: a shelf of supply boxes, a hot dog and an ice cream
// stand (each with its line, load bar, deliver point and pile), a portable toilet with its
// repair zone, and hired workers who fetch from the shelf. The player gains a stack.
namespace services {
// Each base owns a block of ids, and parts are found by adding an offset: the second toilet line
// point is 4400 + 20 + 1 = 4421. A new part needs an offset that is still free within its block.
inline constexpr int kPlayerAnchor = 1101, kStaffManager = 4000, kFixManager = 4001, kShelf = 4100,
                     kHotDog = 4200, kIceCream = 4300, kToilet = 4400, kFirstWorker = 4500;
// Offsets from a stand's base id.
inline constexpr int kDeliver = 1, kSpawnFood = 2, kPile = 3, kFirstLoadBar = 10, kFirstLinePoint = 20;
// Offsets from the toilet's id.
inline constexpr int kToiletPoint = 1, kFixZone = 2, kSparkle = 3, kToiletPile = 4, kToiletLine = 20;
// Written into the economy by ServicesPark, so tests can expect exact pile amounts: two toilet
// uses make 6.
inline constexpr int kHotDogValue = 4, kIceCreamValue = 6, kToiletValue = 3;
// [Units: m] Where things stand; the player waits at flow's kAway.
inline const eng::Vec3 kShelfAt{-6, 1, 10}, kHotDogAt{4, 1, 16}, kIceCreamAt{10, 1, 16}, kToiletAt{0, 0, -12},
    kFixZoneAt{4, 1, -12};
}  // namespace services

struct StandOptions {
    bool present = true;
    int loadBars = 4;
    // With 2 of 4 bars, bars 0 and 1 start active and bars 2 and 3 inactive. A number above
    // loadBars simply turns them all on.
    int stocked = 0;  // the first this many load-bar objects start active
    int linePoints = 5;
    const char* supplyType = "SupplyBox";
    bool deliverInside = true;  // the deliver point lies in the stand's volume
};

// The defaults give a stocked shelf and a hot dog stand, with no ice cream stand, toilet or
// workers; a test switches on what it needs before calling Load.
struct ServicesOptions {
    ParkOptions park;
    int shelfSlots = 4;
    const char* shelfType = "SupplyBox";
    // Only present is overridden for the ice cream stand; its other fields keep the StandOptions
    // defaults, so setting present to true is enough to get a full stand.
    StandOptions hotDog, iceCream{.present = false};
    bool shelfOriginInside = true;
    bool toilet = false;
    int toiletLinePoints = 2;
    int toiletUseLimit = 3;
    int workers = 0;
    int workerCapacity = 3;
    int playerCapacity = 3;
    bool staffManager = true;
};

// Object references in the level are strings of the form "#4401"; a plain number is used only for
// an object's own id.
inline std::string Ref(int id) { return "#" + std::to_string(id); }

// Uses three ids in a row: the character, its stack anchor at id + 1 and its sleep effect at id +
// 2, which starts inactive. Callers must space characters at least three ids apart. The role is
// the component that sets the character's job; it comes last in the list and may refer to the
// character and its anchor by those ids.
inline json CharacterWithStack(int id, const std::string& name, eng::Vec3 at, json role) {
    return {{"id", id}, {"name", name}, {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "Animator"}, {"controller", {{"layers",
                              {{{"name", "Base Layer"}, {"default", "Idle"}, {"states", Loops({"Idle", "Walk", "Sleep"})}},
                               {{"name", "UpperBody"}, {"default", "Empty"}, {"states", Loops({"Empty", "Carry"})}}}}}}},
                            {{"type", "AnimationController"}, {"animator", Ref(id)}, {"animationItems", {Ref(id + 2)}}},
                            {{"type", "NavAgent"}, {"speed", 5}, {"acceleration", 30}, {"stoppingDistance", 0.1}, {"radius", 0.3}},
                            {{"type", "RigidBody"}, {"isKinematic", true}},
                            {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}},
                            {{"type", "AgentController"}},
                            role}},
            {"children", {{{"id", id + 1}, {"name", "StackAnchor"}, {"position", {0, 1, 0.5}}},
                          {{"id", id + 2}, {"name", "SleepEffect"}, {"active", false},
                           {"components", {{{"type", "HumanItem"}, {"itemType", "SleepEffect"}}}}}}}};
}

// Appends one stand with its line, pile, deliver point, food spawn and load bars, or nothing when
// it is not present. Line points and pile are separate objects in world coordinates, while the
// deliver point, food spawn and bars are children placed relative to the stand.
inline void AddStand(std::vector<json>& objects, int base, const std::string& type, eng::Vec3 at, const StandOptions& s) {
    using namespace services;
    if (!s.present) return;
    // Stands sit at height 1, so the -1 puts the line on the ground. For the hot dog stand at (4,
    // 1, 16) the line is laid out from (4, 0, 19).
    for (auto& p : LinePoints(base + kFirstLinePoint, s.linePoints, at + eng::Vec3(0, -1, 3), 1.0f)) objects.push_back(p);
    // The pile lies four metres from the stand on the side away from the line, at z = 12 for the
    // hot dog stand. Its money object takes the next id, so offset 4 is in use as well.
    objects.push_back({{"id", base + kPile}, {"name", "Pile"}, {"position", {at.x, 1, at.z - 4}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}},
                                       {{"type", "MoneyBlock"}, {"moneys", {Ref(base + kPile + 1)}}}}},
                       {"children", {{{"id", base + kPile + 1}, {"name", "Money"}}}}});
    // The stand's box is 2 wide and so reaches 1 to each side. An x of -1 puts the deliver point
    // on its edge, while -4 puts it well outside.
    json children = {
        Point(base + kDeliver, "DeliverPoint", s.deliverInside ? eng::Vec3(-1, -1, 0) : eng::Vec3(-4, -1, 0)),
        Point(base + kSpawnFood, "FoodSpawn", {0, 0.5f, 0.8f}),
    };
    json bars = json::array();
    // Bar ids start at offset 10 and line points at 20, so more than ten bars would give two
    // objects the same id.
    for (int i = 0; i < s.loadBars; ++i) {
        children.push_back({{"id", base + kFirstLoadBar + i}, {"name", "Bar" + std::to_string(i)}, {"active", i < s.stocked}});
        bars.push_back(Ref(base + kFirstLoadBar + i));
    }
    objects.push_back({{"id", base}, {"name", type}, {"position", {at.x, at.y, at.z}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {2, 3, 2}}, {"isTrigger", true}},
                                       {{"type", type},
                                        {"linePoints", Refs(base + kFirstLinePoint, s.linePoints)},
                                        {"supplyType", s.supplyType},
                                        {"loadBarObjects", bars},
                                        {"deliverPoint", Ref(base + kDeliver)},
                                        {"foodPrefab", "$Food"},
                                        {"foodSpawnPosition", Ref(base + kSpawnFood)},
                                        {"moneyBlock", Ref(base + kPile)}}}},
                       {"children", children}});
}

// Works in two passes: it first edits objects that the flow park already holds, then collects the
// new ones in a separate list and appends them at the end, after the loop over the existing
// objects is done.
inline json ServicesPark(const ServicesOptions& o = {}) {
    using namespace services;
    json level = Park(o.park);
    for (auto& obj : level["objects"]) {
        const int id = obj.value("id", 0);
        if (id == flow::kPlayer) {
            for (auto& c : obj["components"])
                if (c["type"] == "Player") {
                    c["capacity"] = o.playerCapacity;
                    c["firstItemPosition"] = Ref(kPlayerAnchor);
                }
            // This replaces any children the player had. The anchor is what firstItemPosition
            // above refers to, so the two must keep the same id.
            obj["children"] = {{{"id", kPlayerAnchor}, {"name", "StackAnchor"}, {"position", {0, 1, 0.5}}}};
        } else if (id == flow::kEconomy) {
            // Relies on the economy component being the first one on its object; the player's
            // component, by contrast, is searched for by type.
            obj["components"][0]["hotDogValue"] = kHotDogValue;
            obj["components"][0]["iceCreamValue"] = kIceCreamValue;
            obj["components"][0]["portableToiletValue"] = kToiletValue;
        }
    }
    json& objects = level["objects"];
    std::vector<json> extra;
    if (o.staffManager) extra.push_back({{"id", kStaffManager}, {"name", "StaffManager"}, {"components", {{{"type", "StaffManager"}}}}});
    extra.push_back({{"id", kFixManager}, {"name", "FixAreaManager"},
                     {"components", {{{"type", "FixAreaManager"}, {"fixAreaChance", 0}, {"maxActiveFixAreas", 2}}}}});

    // The shelf: its slots in a row inside its volume.
    json slots = json::array(), slotRefs = json::array();
    // Slot x runs -0.6, -0.2, 0.2, 0.6 for the default four, inside a box that reaches from -1 to
    // 1. A fifth slot would land on the edge and a sixth, at 1.4, outside.
    for (int i = 0; i < o.shelfSlots; ++i) {
        slots.push_back({{"id", kShelf + 1 + i}, {"name", "Slot" + std::to_string(i)}, {"position", {-0.6 + 0.4 * i, 0.5, 0}},
                         {"components", {{{"type", "StackItem"}, {"itemType", o.shelfType}, {"height", 0.3}}}}});
        slotRefs.push_back(Ref(kShelf + 1 + i));
    }
    json shelfCollider = {{"type", "BoxCollider"}, {"size", {2, 3, 2}}, {"isTrigger", true}};
    // Shifts the box to z 4 to 6 relative to the shelf, so neither the shelf's origin nor its
    // slots lie within its own volume.
    if (!o.shelfOriginInside) shelfCollider["center"] = {0, 0, 5};
    extra.push_back({{"id", kShelf}, {"name", "Shelf"}, {"position", {kShelfAt.x, kShelfAt.y, kShelfAt.z}},
                     {"components", {shelfCollider, {{"type", "ItemShelf"}, {"itemList", slotRefs}}}},
                     {"children", slots}});

    AddStand(extra, kHotDog, "HotDogStand", kHotDogAt, o.hotDog);
    AddStand(extra, kIceCream, "IceCreamStand", kIceCreamAt, o.iceCream);

    // The toilet is spread over several objects of its own: the toilet object carries neither
    // position nor collider, and refers to the point, line, repair zone, particles and pile by id.
    if (o.toilet) {
        for (auto& p : LinePoints(kToilet + kToiletLine, o.toiletLinePoints, kToiletAt + eng::Vec3(0, 0, 3), 1.0f))
            extra.push_back(p);
        extra.push_back(Point(kToilet + kToiletPoint, "ToiletPoint", kToiletAt));
        // The zone spans x 3.25 to 4.75, clear of the toilet point at x = 0, so the player can
        // repair without standing where customers go.
        extra.push_back({{"id", kToilet + kFixZone}, {"name", "FixZone"}, {"position", {kFixZoneAt.x, kFixZoneAt.y, kFixZoneAt.z}},
                         {"components", {{{"type", "BoxCollider"}, {"size", {1.5, 2, 1.5}}, {"isTrigger", true}},
                                         {{"type", "FixArea"}, {"fillDuration", 1}}}}});
        extra.push_back({{"id", kToilet + kSparkle}, {"name", "Sparkle"}, {"components", {{{"type", "ParticleEffect"}}}}});
        extra.push_back({{"id", kToilet + kToiletPile}, {"name", "Pile"}, {"position", {-4, 1, -12}},
                         {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", true}},
                                         {{"type", "MoneyBlock"}, {"moneys", {Ref(kToilet + kToiletPile + 1)}}}}},
                         {"children", {{{"id", kToilet + kToiletPile + 1}, {"name", "Money"}}}}});
        extra.push_back({{"id", kToilet}, {"name", "Toilet"},
                         {"components", {{{"type", "PortableToilet"},
                                          {"toiletPosition", Ref(kToilet + kToiletPoint)},
                                          {"linePoints", Refs(kToilet + kToiletLine, o.toiletLinePoints)},
                                          {"useLimit", o.toiletUseLimit},
                                          {"fixArea", Ref(kToilet + kFixZone)},
                                          {"fixParticle", Ref(kToilet + kSparkle)},
                                          {"moneyBlock", Ref(kToilet + kToiletPile)}}}}});
    }

    // Workers are ten ids apart, which leaves room for the anchor and sleep effect: the second is
    // 4510 with its anchor at 4511. They stand in a row at x = -2, -3.5, -5 and so on, and all
    // refer to the same shelf.
    for (int i = 0; i < o.workers; ++i) {
        const int id = kFirstWorker + 10 * i;
        extra.push_back(CharacterWithStack(id, "Worker" + std::to_string(i), {-2.0f - 1.5f * i, 0, 6},
                                           {{"type", "Staff"}, {"capacity", o.workerCapacity}, {"firstItemPosition", Ref(id + 1)},
                                            {"animController", Ref(id)}, {"agent", Ref(id)}, {"itemShelf", Ref(kShelf)}}));
    }
    for (auto& e : extra) objects.push_back(e);
    // The stands name this template as "$Food", so it must be there under that key even though it
    // has no components.
    level["templates"]["Food"] = {{"id", 0}, {"name", "Food"}};
    return level;
}

// The services park through the real loop.
class ServicesFixture : public ::testing::Test {
protected:
    eng::test::TestRuntime t{7};

    // Component types are registered first, because the level names its components by type string.
    void Load(const ServicesOptions& o = {}) {
        RegisterFlowTestComponents(t.runtime.registry());
        t.LoadLevel(ServicesPark(o));
    }
    bool RunUntil(const std::function<bool()>& pred, double seconds) { return t.RunUntil(pred, seconds); }
    // The id must exist in the loaded level, since the result is dereferenced unchecked; the same
    // goes for the component in Get. Asking for the toilet without the toilet option breaks this.
    eng::SceneObject& Obj(int id) { return *t.scene().FindById(id); }
    template <class T>
    T& Get(int id) { return *Obj(id).GetComponent<T>(); }
    Player& ThePlayer() { return Get<Player>(flow::kPlayer); }
    ItemShelf& Shelf() { return Get<ItemShelf>(services::kShelf); }
    // Looks the component up as FoodStand, so one accessor serves both the hot dog and the ice
    // cream base.
    FoodStand& Stand(int base) { return Get<FoodStand>(base); }
    PortableToilet& Toilet() { return Get<PortableToilet>(services::kToilet); }
    Staff& Worker(int i) { return Get<Staff>(services::kFirstWorker + 10 * i); }
    int Paid(int pileId) { return Get<MoneyBlock>(pileId).moneyValue; }
    // Moves the player at once instead of walking it there; what depends on the new position shows
    // up as later frames run.
    void PlayerTo(eng::Vec3 at) { Obj(flow::kPlayer).transform().SetPosition(at); }
    void PlayerAway() { PlayerTo(kAway); }
    bool SlotShown(int i) { return Obj(services::kShelf + 1 + i).activeSelf(); }
    bool BarOn(int base, int i) { return Obj(base + services::kFirstLoadBar + i).activeSelf(); }
    static AgentController& AgentOf(Customer& c) { return *LineQueue::AgentOf(c); }
    // Gives the target's transform itself, so a test can tell which line point a customer was sent
    // to by comparing addresses.
    static const eng::Transform* DestinationOf(Customer& c) { return AgentOf(c).destinationTransform.get(); }

    // Gives the carrier `n` boxes of `type` straight onto its stack.
    void GiveBoxes(Human& carrier, int n, ItemType type = ItemType::SupplyBox) {
        // Each box is a new scene object with its type and height set before it is handed over. No
        // capacity check is made here, so n should fit what the carrier can hold.
        for (int i = 0; i < n; ++i) {
            eng::SceneObject& box = t.scene().CreateObject("Box");
            auto& item = box.AddComponent<StackItem>();
            item.itemType = type;
            item.height = 0.3f;
            carrier.GetItem(box);
        }
    }
    // Needs a "Customer" template in the loaded level; the lookup result is dereferenced without a
    // check.
    Customer& Spawn(eng::Vec3 at) {
        auto tmpl = t.runtime.System<eng::TemplateLibrary>().Find("Customer");
        eng::SceneObject& o = eng::LevelLoader::Instantiate(t.runtime, *tmpl, nullptr, &at, nullptr);
        return *o.GetComponent<Customer>();
    }
    // A customer placed at `at` and handed to the activity, as the dispatcher would.
    Customer& SendTo(ISideActivity& activity, eng::Vec3 at) {
        Customer& c = Spawn(at);
        // The activity decides within this call, so a test can check the customer's destination
        // right after it returns.
        activity.GetCustomer(c);
        return c;
    }
    // Read from the live objects rather than computed, so the tests follow any change in how the
    // line is laid out.
    eng::Vec3 StandLinePoint(int base, int i) { return Obj(base + services::kFirstLinePoint + i).transform().position(); }
    eng::Vec3 ToiletLinePoint(int i) { return Obj(services::kToilet + services::kToiletLine + i).transform().position(); }
};

}  // namespace game::test

#include "game/services/FoodStand.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelLoader.h"
#include "engine/core/Tweens.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/core/Economy.h"
#include "game/core/ParkStats.h"
#include "game/flow/CustomerManager.h"
#include "game/progression/MoneyBlock.h"
#include "game/services/Staff.h"
#include "game/services/StaffManager.h"
#include "game/services/detail/TriggerVolume.h"

#include <algorithm>

namespace game {

void FoodStand::Fields(eng::FieldBinder& b) {
    b.Field("lineCustomers", lineCustomers);
    b.Field("linePoints", linePoints);
    b.Field("supplyType", supplyType);
    b.Field("loadBarObjects", loadBarObjects);
    b.Field("deliverPoint", deliverPoint);
    b.Field("foodPrefab", foodPrefab);
    b.Field("foodSpawnPosition", foodSpawnPosition);
    b.Field("moneyBlock", moneyBlock);
    b.Field("gettingFood", gettingFood);
    b.Field("foodGiven", foodGiven);
}

void FoodStand::Validate(eng::LevelCheck& check) const {
    // Without a line point the stand is never available, so nobody would ever be served.
    check.Require(!linePoints.empty(), "linePoints", "at least one line point");
    // Without stock objects the stand could never be stocked nor serve, yet would take a line.
    check.Require(!loadBarObjects.empty(), "loadBarObjects", "at least one load-bar object (the stock)");
    for (std::size_t i = 0; i < loadBarObjects.size(); ++i)
        check.Require(static_cast<bool>(loadBarObjects[i]), "loadBarObjects/" + std::to_string(i), "a scene object");
    check.Require(static_cast<bool>(foodPrefab), "foodPrefab", "the template of the portion handed out");
    check.Require(static_cast<bool>(foodSpawnPosition), "foodSpawnPosition", "where portions are made");
    check.Require(static_cast<bool>(moneyBlock), "moneyBlock", "the stand's MoneyBlock");
    check.Require(static_cast<bool>(deliverPoint), "deliverPoint", "where workers deliver");
    // A worker waits at the deliver point until the stand takes its boxes: outside the volume
    // it would wait there for good.
    check.Require(!deliverPoint || services_detail::TriggerContains(object(), deliverPoint->position()), "deliverPoint",
                  "a point inside the stand's trigger collider (workers hand over there)");
    check.Require(!scene().FindAll<StaffManager>(true).empty(), "",
                  "a StaffManager in the level (stands register with it as delivery targets)");
}

void FoodStand::OnEnable() {
    StartRoutine(Subscribe());
    // Switched on again after being switched off: the serving loop ended with the switch-off.
    if (firstFrameDone_) StartRoutine(GiveFoodWithDelay());
}

void FoodStand::OnFirstFrame() {
    firstFrameDone_ = true;
    StartRoutine(GiveFoodWithDelay());
    if (StaffManager* manager = StaffManager::Instance(*this)) manager->AddIGetItemInstance(*this);
}

void FoodStand::OnDisable() {
    // A box intake cut short would otherwise leave the stand refusing boxes for good.
    StopAllRoutines();
    gettingFood = false;
}

eng::Routine FoodStand::Subscribe() { return CustomerManager::SubscribeSideActivity(*this, *this); }

void FoodStand::GetCustomer(Customer& customer) {
    // The dispatcher asks IsAvailable first; a customer refused all the same walks out rather
    // than standing nowhere.
    if (!line_.Join(customer))
        if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(customer);
}

bool FoodStand::IsAvailable() { return line_.Count() < linePoints.size(); }

int FoodStand::GetCapacity() {
    return static_cast<int>(std::count_if(loadBarObjects.begin(), loadBarObjects.end(),
                                          [](const eng::Ref<eng::SceneObject>& o) { return o && o->activeSelf(); }));
}

bool FoodStand::IsFull() { return GetCapacity() == static_cast<int>(loadBarObjects.size()); }

bool FoodStand::CanGiveFood() const {
    return std::any_of(loadBarObjects.begin(), loadBarObjects.end(),
                       [](const eng::Ref<eng::SceneObject>& o) { return o && o->activeSelf(); });
}

bool FoodStand::CanGetFood() const {
    return std::any_of(loadBarObjects.begin(), loadBarObjects.end(),
                       [](const eng::Ref<eng::SceneObject>& o) { return o && !o->activeSelf(); });
}

void FoodStand::InceraseCapacity() {
    for (auto& o : loadBarObjects)
        if (o && !o->activeSelf()) {
            o->SetActive(true);
            return;
        }
}

void FoodStand::DecreaseCapacity() {
    if (++foodGiven < kServingsPerUnit) return;
    foodGiven = 0;
    for (auto it = loadBarObjects.rbegin(); it != loadBarObjects.rend(); ++it)
        if (*it && (*it)->activeSelf()) {
            (*it)->SetActive(false);
            return;
        }
}

void FoodStand::OnBodyStay(eng::Collider& other) {
    // A full stand, or one taking a box already, takes nothing: visitors queueing here stay
    // in its zone every step, so this is asked before who is standing in it.
    if (gettingFood || !CanGetFood()) return;
    eng::SceneObject& body = other.body();
    if (Player* player = Player::OfBody(other))
        if (!player->IsStackEmpty() && player->GetStackType() == supplyType) TakeBox(*player, false);
    // A worker's boxes are taken whatever their kind: workers fetch what their shelf holds.
    if (Staff* staff = body.GetComponent<Staff>())
        if (!gettingFood && CanGetFood() && !staff->IsStackEmpty()) TakeBox(*staff, true);
}

void FoodStand::TakeBox(Human& carrier, bool byWorker) {
    eng::SceneObject* item = carrier.GiveItem();
    if (!item) return;
    ParkStats::Of(runtime()).BoxStocked(object().name(), byWorker);
    StartRoutine(GetFoodWithDelay(item->ref()));
}

eng::Routine FoodStand::GetFoodWithDelay(eng::Ref<eng::SceneObject> item) {
    gettingFood = true;
    if (eng::SceneObject* box = item.get()) {
        runtime().tweens().Kill(box);
        box->transform().SetParent(&transform(), true);
        // The box has done its work once it is inside the stand; kept, thousands would pile up
        // over hours of play.
        eng::Scene* owningScene = &scene();
        runtime().tweens().LocalMove(box->transform(), eng::Vec3(0.0f), kBoxTweenDuration).OnComplete([owningScene, item] {
            if (eng::SceneObject* arrived = item.get()) owningScene->Destroy(*arrived);
        });
    }
    InceraseCapacity();
    co_await eng::Wait::Seconds(kIntakeInterval);
    gettingFood = false;
}

eng::Routine FoodStand::GiveFoodWithDelay() {
    for (;;) {
        ServeFront();
        co_await eng::Wait::Seconds(kServeInterval);
    }
}

void FoodStand::ServeFront() {
    if (!line_.IsFrontReady() || !CanGiveFood()) return;
    Customer& customer = *line_.Front();
    eng::SceneObject& portion =
        eng::Instantiate(runtime(), *foodPrefab, foodSpawnPosition->position(), foodSpawnPosition->rotation());
    customer.HoldItem(portion);
    if (CustomerManager* manager = CustomerManager::Instance(*this)) manager->SendToLeavePoint(customer);
    line_.Remove(customer);
    DecreaseCapacity();
    if (Economy* economy = Economy::Instance(*this)) moneyBlock->IncreaseMoney(PayoutValue(*economy));
    ParkStats::Of(runtime()).ServiceServed(object().name());
    ReorderLine();
}

}  // namespace game

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/core/FieldBinder.h"
#include "game/characters/ItemType.h"
#include "game/flow/ISideActivity.h"
#include "game/flow/LineQueue.h"
#include "game/services/IGetItem.h"

#include <vector>

namespace game {

class Customer;
class Economy;
class Human;
class MoneyBlock;

// What every food stand shares: customers sent by the dispatcher queue at it and, once the
// front one stands on the first line point and there is stock, one is served per serving
// pass, takes a portion, pays and walks off. Supply boxes dropped in its volume (by the player,
// only of `supplyType`; by a worker, of any kind) become stock, one load-bar object per box,
// and one stock unit serves two customers. A stand supplies only its payout value.
class FoodStand : public eng::Component, public ISideActivity, public IGetItem {
public:
    // [Units: s] One serving pass: at most one customer is served per pass.
    static constexpr double kServeInterval = 5.0;
    // [Units: s] The least time between two boxes taken in, whoever drops them.
    static constexpr double kIntakeInterval = 0.2;
    // [Units: s] How long a box takes to slide into the stand, where it disappears.
    static constexpr double kBoxTweenDuration = 0.25;
    // Servings one stock unit (one load-bar object) pays for.
    static constexpr int kServingsPerUnit = 2;

    std::vector<eng::Ref<Customer>> lineCustomers;     // the line, front first
    std::vector<eng::Ref<eng::Transform>> linePoints;  // front first; at least one
    ItemType supplyType = ItemType::None;              // the box kind the player may drop here
    std::vector<eng::Ref<eng::SceneObject>> loadBarObjects;  // the stock: each active object is one unit
    eng::Ref<eng::Transform> deliverPoint;             // where workers stand; inside the stand's volume
    eng::TemplateRef foodPrefab;                       // the portion handed to each customer
    eng::Ref<eng::Transform> foodSpawnPosition;        // where portions are made
    eng::Ref<MoneyBlock> moneyBlock;                   // the stand's pile
    bool gettingFood = false;                          // a box is being taken in; no other meanwhile
    int foodGiven = 0;                                 // servings since a unit was last used up [Limit: 0 .. 1]

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDisable() override;
    void OnBodyStay(eng::Collider& other) override;

    // ISideActivity
    eng::Routine Subscribe() override;
    void GetCustomer(Customer& customer) override;
    bool IsAvailable() override;

    // IGetItem
    int GetCapacity() override;
    bool IsFull() override;
    eng::Transform* GetDeliverPoint() override { return deliverPoint.get(); }

    bool CanGiveFood() const;
    bool CanGetFood() const;
    void InceraseCapacity();
    void DecreaseCapacity();

protected:
    // What one serving pays, read from the park's economy.
    virtual int PayoutValue(const Economy& economy) const = 0;

private:
    eng::Routine GiveFoodWithDelay();
    eng::Routine GetFoodWithDelay(eng::Ref<eng::SceneObject> item);
    // One pass of the serving loop: serves the front customer when it stands ready and there
    // is stock.
    void ServeFront();
    void TakeBox(Human& carrier, bool byWorker);
    void ReorderLine() { line_.ReorderLine(); }

    LineQueue line_{lineCustomers, linePoints};
    bool firstFrameDone_ = false;
};

}  // namespace game

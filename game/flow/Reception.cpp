#include "game/flow/Reception.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelLoader.h"
#include "game/characters/Customer.h"
#include "game/core/Economy.h"
#include "game/flow/CustomerManager.h"
#include "game/progression/MoneyBlock.h"
#include "game/core/ParkStats.h"

namespace game {

void Reception::Fields(eng::FieldBinder& b) {
    b.Field("customerPrefabs", customerPrefabs);
    b.Field("spawnPoint", spawnPoint);
    b.Field("linePoints", linePoints);
    b.Field("lookPoint", lookPoint);
    b.Field("fillImageCanvas", fillImageCanvas);
    b.Field("fillImage", fillImage);
    b.Field("host", host);
    b.Field("hostAnimator", hostAnimator);
    b.Field("moneyBlock", moneyBlock);
}

void Reception::OnFirstFrame() {
    // The ring starts idle whatever the level drew it at, so the first fill runs the full time.
    zone_.ResetRing();
    SpawnFirstCustomers();
}

void Reception::SpawnFirstCustomers() {
    for (const auto& point : linePoints) {
        eng::Transform* p = point.get();
        const eng::TemplateRef* prefab = RandomPrefab();
        if (!p || !prefab) continue;
        // Placed, not walked: with no destination the agent reports itself arrived at once.
        eng::SceneObject& o = eng::Instantiate(runtime(), **prefab, p->position(), p->rotation());
        if (auto* c = o.GetComponent<Customer>()) customers.push_back(c->RefAs<Customer>());
        ParkStats::Of(runtime()).CustomerCreated();
    }
}

void Reception::OnFrame() {
    ReplaceGoneCustomers();
    if (IsHostActive()) GetCustomers();
}

void Reception::OnBodyEnter(eng::Collider& other) { zone_.Enter(other); }

void Reception::OnBodyStay(eng::Collider& other) {
    zone_.Stay(other, [this] { GetCustomers(); });
}

void Reception::OnBodyLeave(eng::Collider& other) { zone_.Leave(other); }

void Reception::GetCustomers() {
    ReplaceGoneCustomers();
    if (line_.Empty() || IsAdmitting()) return;
    CustomerManager* manager = CustomerManager::Instance(*this);
    if (!manager || manager->GetAvailableMainActivityCount() == 0) return;
    if (!line_.IsFrontReady()) return;

    admitting_ = line_.Front()->RefAs<Customer>();
    zone_.StartFill([this] { CompleteAdmission(); });
}

void Reception::CompleteAdmission() {
    Customer* customer = admitting_.get();
    admitting_.reset();
    if (!customer) {
        // Destroyed during the fill (the frame's own check had no chance yet): nobody to admit.
        CancelAdmission();
        ReplaceGoneCustomers();
        return;
    }

    CustomerManager* manager = CustomerManager::Instance(*this);
    // A ride can fill up during the fill. The customer has been served and pays all the same;
    // it walks out instead of standing on the front point under the next customer.
    if (manager && !manager->SelectMainActivity(*customer)) manager->SendToLeavePoint(*customer);
    ParkStats::Of(runtime()).Admitted();
    line_.Remove(*customer);
    line_.ReorderLine();
    StartRoutine(SpawnCustomer());
    if (moneyBlock)
        if (Economy* economy = Economy::Instance(*this)) moneyBlock->IncreaseMoney(economy->receptionValue);

    zone_.Finish();
    OnGetCustomer.Raise();
}

void Reception::CancelAdmission() {
    zone_.Cancel();
    admitting_.reset();
}

void Reception::ReplaceGoneCustomers() {
    for (int gone = line_.TakeGoneCount(); gone > 0; --gone) StartRoutine(SpawnCustomer());
    // The customer being admitted was one of them: the ring has nobody to fill for.
    if (IsAdmitting() && !admitting_) CancelAdmission();
}

eng::Routine Reception::SpawnCustomer() {
    co_await eng::Wait::Seconds(kSpawnDelay);
    const eng::TemplateRef* prefab = RandomPrefab();
    if (!prefab || !spawnPoint) co_return;
    const eng::Vec3 at = spawnPoint->position();
    // Placed at the spawn point as it is made, keeping the template's own rotation: moving it
    // afterwards would read as a warp to its agent and drop the walk to the line.
    eng::SceneObject& o = eng::LevelLoader::Instantiate(runtime(), **prefab, nullptr, &at, nullptr);
    ParkStats::Of(runtime()).CustomerCreated();
    Customer* customer = o.GetComponent<Customer>();
    if (!customer) co_return;
    ReplaceGoneCustomers();
    // Cannot be refused while every admission calls exactly one customer; should it be, the
    // newcomer would have no point to stand on.
    if (!line_.Join(*customer)) scene().Destroy(o);
}

const eng::TemplateRef* Reception::RandomPrefab() {
    if (customerPrefabs.empty()) return nullptr;
    const eng::TemplateRef& t = customerPrefabs[random().Range(0, static_cast<int>(customerPrefabs.size()))];
    return t ? &t : nullptr;
}

}  // namespace game

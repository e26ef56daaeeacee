#include "game/services/Staff.h"

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/characters/AgentController.h"
#include "game/services/ItemShelf.h"
#include "game/services/StaffManager.h"

namespace game {

void Staff::Fields(eng::FieldBinder& b) {
    Human::Fields(b);
    b.Field("agent", agent);
    b.Field("itemShelf", itemShelf);
}

void Staff::Validate(eng::LevelCheck& check) const {
    // With no room at all the worker would be "full" at the shelf and "empty" at the stand
    // at once, flipping between looking for a job and fetching every frame.
    check.Require(capacity >= 1, "capacity", "a capacity of at least 1 box");
    check.Require(static_cast<bool>(agent), "agent", "the worker's AgentController");
    check.Require(static_cast<bool>(itemShelf), "itemShelf", "the ItemShelf this worker fetches from");
}

void Staff::OnEnable() {
    // Switched off on its way, its walk ended with it: the state it is in sends it on again.
    if (currentState && currentState != &staffIdle) currentState->EnterState(*this);
}

void Staff::OnFirstFrame() {
    // Idle is taken without its entry; the first search comes a second later in unscaled
    // time, so the stands have registered by then.
    currentState = &staffIdle;
    Delay(kStartDelay, [this] {
        currentState = &staffLookForJob;
        currentState->EnterState(*this);
    }, true);
}

void Staff::OnFrame() {
    if (currentState) currentState->UpdateState(*this);
}

void Staff::ChangeState(IStaff& newState) {
    if (currentState) currentState->ExitState(*this);
    currentState = &newState;
    currentState->EnterState(*this);
}

void Staff::LookForJob() {
    StaffManager* manager = StaffManager::Instance(*this);
    IGetItem* target = manager ? manager->CheckIGetItemList() : nullptr;
    if (!target) {
        currentIGetItemInstance.reset();
        return;
    }
    auto* owner = dynamic_cast<eng::Component*>(target);
    currentIGetItemInstance = owner ? eng::Ref<IGetItem>(target, owner->life()) : eng::Ref<IGetItem>();
    if (IsStackEmpty()) ChangeState(staffGetSupplyBox);
    else ChangeState(staffDeliverSupplyBox);
}

void Staff::GoToItemShelf() {
    if (agent && itemShelf) agent->SetStaffAgentDestination(itemShelf->transform(), AnimState::Walk, AnimState::Idle);
}

void Staff::CheckCapacity() {
    if (IsCapacityAvailable()) return;
    IGetItem* target = Target();
    if (!target || target->IsFull()) ChangeState(staffLookForJob);
    else ChangeState(staffDeliverSupplyBox);
}

void Staff::GoToIGetItemInstance() {
    IGetItem* target = Target();
    eng::Transform* point = target ? target->GetDeliverPoint() : nullptr;
    if (agent && point) agent->SetStaffAgentDestination(*point, AnimState::Walk, AnimState::Idle);
}

void Staff::CheckIGetItemInstance() {
    IGetItem* target = Target();
    if (IsStackEmpty() || !target || target->IsFull()) ChangeState(staffLookForJob);
}

}  // namespace game

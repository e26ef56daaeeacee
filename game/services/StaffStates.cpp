/*
 * Runs a worker's job cycle by passing entries and frames on to Staff, whose own steps change the
 * state: searching leads to fetching or delivering, and both lead back to searching.
 */
#include "game/services/StaffStates.h"

#include "game/characters/AgentController.h"
#include "game/characters/AnimationController.h"
#include "game/services/Staff.h"

namespace game {

void StaffLookForJob::EnterState(Staff& staff) {
    // Every entry stops and sleeps, even when a job turns up in the very next frame.
    staff.currentIGetItemInstance.reset();
    if (AgentController* agent = staff.agent.get()) agent->StopAgent();
    if (AnimationController* anim = staff.animController.get()) {
        anim->SetAnimationState(AnimState::Sleep);
        anim->SetItem(ItemType::SleepEffect, true);
    }
}

void StaffLookForJob::UpdateState(Staff& staff) { staff.LookForJob(); }

// The walk is ordered on entry, not every frame, so Staff::OnEnable enters the state again to
// restart it.
void StaffGetSupplyBox::EnterState(Staff& staff) { staff.GoToItemShelf(); }

void StaffGetSupplyBox::UpdateState(Staff& staff) { staff.CheckCapacity(); }

void StaffDeliverSupplyBox::EnterState(Staff& staff) { staff.GoToIGetItemInstance(); }

void StaffDeliverSupplyBox::UpdateState(Staff& staff) { staff.CheckIGetItemInstance(); }

}  // namespace game

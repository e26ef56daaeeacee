#pragma once

#include "engine/core/Ref.h"
#include "game/characters/Human.h"
#include "game/services/IGetItem.h"
#include "game/services/StaffStates.h"

namespace game {

class AgentController;
class IStaff;
class ItemShelf;

// A hired worker who keeps the food stands stocked: it picks a stand with room, fills its stack
// at its shelf, carries the boxes to the stand's deliver point, where the stand takes them,
// and starts again. With nothing to do it stops and sleeps where it stands.
class Staff : public Human {
public:
    // [Units: s, unscaled] The worker stays idle this long after it first runs, then looks
    // for a job.
    static constexpr double kStartDelay = 1.0;

    IStaff* currentState = nullptr;  // its UpdateState runs every frame; none before the first frame
    StaffIdle staffIdle;
    StaffLookForJob staffLookForJob;
    StaffGetSupplyBox staffGetSupplyBox;
    StaffDeliverSupplyBox staffDeliverSupplyBox;
    eng::Ref<IGetItem> currentIGetItemInstance;  // the stand it works for; none while looking
    eng::Ref<AgentController> agent;
    eng::Ref<ItemShelf> itemShelf;  // the one shelf it fetches from

    void Fields(eng::FieldBinder& b) override;
    void Validate(eng::LevelCheck& check) const override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Exits the current state, enters the new one.
    void ChangeState(IStaff& newState);

    void LookForJob();
    void GoToItemShelf();
    void CheckCapacity();
    void GoToIGetItemInstance();
    void CheckIGetItemInstance();
    void ResetState() { currentIGetItemInstance.reset(); }

private:
    // The target when it is still there; a stand destroyed meanwhile reads as none.
    IGetItem* Target() const { return currentIGetItemInstance.get(); }
};

}  // namespace game

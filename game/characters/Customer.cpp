/*
 * Handles a visitor's two reactions: leaving through an exit trigger, which updates the park
 * statistics and destroys the object, and taking an item in the hand.
 */
#include "game/characters/Customer.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/physics/Collider.h"
#include "game/characters/AgentController.h"
#include "game/core/LeavePoint.h"
#include "game/core/ParkStats.h"

namespace game {

void Customer::Fields(eng::FieldBinder& b) {
    Human::Fields(b);
    b.Field("agent", agent);
    b.Field("holdItemPosition", holdItemPosition);
}

void Customer::OnBodyEnter(eng::Collider& other) {
    // The collider must be a trigger and its own object must carry the LeavePoint.
    if (!other.isTrigger || !other.object().GetComponent<LeavePoint>()) return;
    ParkStats::Of(runtime()).CustomerRemovedAtExit();
    scene().Destroy(object());
}

void Customer::HoldItem(eng::SceneObject& item) {
    if (animController) animController->SetAnimation("Hold", "RightArm", false);
    // Without a hand transform the item settles at the customer's own origin.
    eng::Transform& hand = holdItemPosition ? *holdItemPosition : transform();
    eng::Transform& t = item.transform();
    t.SetParent(&hand, true);
    runtime().tweens().LocalRotate(t, eng::IdentityQuat(), kHoldDuration).SetEase(eng::Ease::Linear);
    runtime().tweens().LocalMove(t, eng::Vec3(0), kHoldDuration).SetEase(eng::Ease::Linear);
}

}  // namespace game

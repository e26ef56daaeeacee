#include "game/rides/FreeFall.h"

#include "engine/animation/AnimatorController.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/core/Economy.h"

namespace game {

void FreeFall::Fields(eng::FieldBinder& b) {
    BindLeadingFields(b);
    b.Field("freeFallSeats", freeFallSeats);
    b.Field("animator", animator);
    BindTrailingFields(b);
}

void FreeFall::Validate(eng::LevelCheck& check) const {
    RideCycle::Validate(check);
    // A tower without its rest, its drop or the trigger between would keep its riders seated
    // for good; that is a level mistake, and it is caught here rather than in play.
    const eng::Animator* tower = animator.get();
    check.Require(tower != nullptr, "animator", "the tower's animator");
    eng::anim::ControllerDef def;
    // A controller that does not parse is the animator's own error, reported by it.
    if (eng::anim::ParseController(tower->controller, def)) return;
    const std::string what = std::string("the tower's animator with the states \"") + kRestState + "\" and \"" +
                             kDropState + "\" on layer 0 and the trigger \"" + kDropTrigger + "\"";
    check.Require(!def.layers.empty(), "animator", what);
    const auto& layer = def.layers.front();
    check.Require(layer.StateIndex(kRestState) >= 0 && layer.StateIndex(kDropState) >= 0, "animator", what);
    const int action = def.ParameterIndex(kDropTrigger);
    check.Require(action >= 0 && def.parameters[static_cast<std::size_t>(action)].type == eng::anim::ParamType::Trigger,
                  "animator", what);
}

int FreeFall::PayoutValue(const Economy& economy) const { return economy.freeFallValue; }

bool FreeFall::TowerIn(const char* state) const {
    const eng::Animator* tower = animator.get();
    return tower && tower->CurrentStateName(kTowerLayer) == state;
}

eng::Routine FreeFall::StartCarousel(std::vector<eng::Ref<FreeFallSeat>> seats) {
    isActive = true;
    while (!SeatsReady(seats)) co_await eng::Wait::NextFrame();
    if (animator) animator->SetTrigger(kDropTrigger);
    // The trigger only takes effect in this frame's animator step, so the first look still
    // finds the tower at rest: waiting for the drop first keeps that from reading as its end.
    while (!TowerIn(kDropState)) co_await eng::Wait::NextFrame();
    while (!TowerIn(kRestState)) co_await eng::Wait::NextFrame();
    RemoveAllCustomers(seats);
    CycleEnd();
}

}  // namespace game

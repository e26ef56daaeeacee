#pragma once

#include "engine/core/Ref.h"
#include "game/characters/Human.h"

namespace game {

class AgentController;

// A park visitor. Others move and pose it; it only leaves the game at an exit volume and
// holds the food it is handed.
class Customer : public Human {
public:
    // [Units: s] How long handed food takes to settle in the hand.
    static constexpr double kHoldDuration = 0.25;

    eng::Ref<AgentController> agent;
    eng::Ref<eng::Transform> holdItemPosition;

    void Fields(eng::FieldBinder& b) override;
    void OnBodyEnter(eng::Collider& other) override;
    void HoldItem(eng::SceneObject& item);
};

}  // namespace game

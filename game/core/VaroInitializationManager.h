#pragma once

#include "engine/core/Component.h"

namespace game {

// The one component of the start-up scene: starts the publisher's SDK and, once it reports
// ready, replaces the start-up scene with the park.
class VaroInitializationManager : public eng::Component {
public:
    static constexpr const char* kGameScene = "IdleBase";

    void OnCreate() override;
    void OnTolvekVaroReady();
    void StartGame();
};

}  // namespace game

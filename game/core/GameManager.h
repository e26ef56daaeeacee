#pragma once

#include "game/core/Singleton.h"

namespace game {

class GameManager : public Singleton<GameManager> {
public:
    // The park is tuned for this many frames per second.
    static constexpr int kTargetFrameRate = 60;

    void OnCreate() override;
};

}  // namespace game

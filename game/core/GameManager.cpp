/*
 * Sets the frame rate target when the component is created.
 */
#include "game/core/GameManager.h"

namespace game {

void GameManager::OnCreate() { time().SetTargetFrameRate(kTargetFrameRate); }

}  // namespace game

/*
 * Repeats LookAtCamera's turn every frame, so the sign follows a moving view.
 */
#include "game/scenery/LookAtCameraUpdate.h"

#include "game/scenery/LookAtCamera.h"

namespace game {

void LookAtCameraUpdate::OnFrame() { LookAtCamera::FaceMainCamera(*this); }

}  // namespace game

#include "game/scenery/FaderCamera.h"

#include "engine/camera/Display.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/scenery/ObjectFader.h"

#include <limits>

namespace game {

void FaderCamera::Fields(eng::FieldBinder& b) {
    b.Field("objectFader", objectFader);
    b.Field("playerTransform", playerTransform);
    b.Field("aimHeight", aimHeight);
}

void FaderCamera::Validate(eng::LevelCheck& check) const {
    check.Require(static_cast<bool>(playerTransform), "playerTransform", "the player's object");
    check.Require(aimHeight >= 0, "aimHeight", "a number >= 0");
}

void FaderCamera::OnFrame() {
    // Fades are looks only: no rule reads them, and the ray test is a whole-scene query.
    if (!playerTransform || !runtime().System<eng::Display>().shown()) return;
    // 1. The line from the camera to the player's chest; a zero direction (camera inside the
    //    player) hits nothing, which leaves everything as it is.
    const eng::Vec3 origin = transform().position();
    const eng::Vec3 aim = playerTransform->position() + eng::Vec3(0, aimHeight, 0);
    const eng::Vec3 towards = aim - origin;
    const float length = glm::length(towards);
    const eng::Vec3 direction = length > 0 ? towards / length : eng::Vec3(0);
    //    Nearly always the player's own collider holds the aim point, so the line up to it
    //    finds what comes first; only when it finds nothing does the line go on past the
    //    player, which spares the ray test everything behind the player.
    auto hit = eng::Physics::Raycast(runtime(), origin, direction, length);
    if (!hit) hit = eng::Physics::Raycast(runtime(), origin, direction, std::numeric_limits<float>::infinity());

    // 2. Nothing on the line: keep the current fade rather than flicker the object back.
    if (!hit || !hit->collider) return;

    // 3. What was hit fades only if its collider's own object carries a fader (the player and
    //    plain scenery do not).
    ObjectFader* fader = hit->collider->object().GetComponent<ObjectFader>();
    if (fader == objectFader.get()) return;

    // 4. Hand the fade over in one frame: the old object returns as the new one fades.
    if (ObjectFader* old = objectFader.get()) old->doFade = false;
    objectFader = fader ? fader->RefAs<ObjectFader>() : eng::Ref<ObjectFader>();
    if (fader) fader->doFade = true;
}

}  // namespace game

#include "game/scenery/ObjectFader.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "engine/render/RenderShape.h"

#include <algorithm>

namespace game {

namespace {
void SetRenderMode(eng::Material& mat, bool transparent) { mat.SetTransparent(transparent); }
}  // namespace

void ObjectFader::Fields(eng::FieldBinder& b) {
    b.Field("fadeSpeed", fadeSpeed);
    b.Field("fadeAmount", fadeAmount);
}

void ObjectFader::Validate(eng::LevelCheck& check) const {
    // Without a shape there is nothing to fade, and the camera would "fade" an invisible
    // obstacle while the player stays hidden behind whatever it stands for.
    check.Require(object().GetComponentInChildren<eng::RenderShape>(true) != nullptr, "",
                  "a render shape on the fader's object or below it");
    check.Require(fadeSpeed >= 0, "fadeSpeed", "a number >= 0");
    check.Require(fadeAmount >= 0 && fadeAmount <= 1, "fadeAmount", "a number from 0 to 1");
}

void ObjectFader::OnFirstFrame() {
    std::vector<eng::RenderShape*> shapes;
    object().GetComponentsInChildren<eng::RenderShape>(shapes, true);
    mats.clear();
    for (eng::RenderShape* s : shapes) mats.push_back(s->RefAs<eng::RenderShape>());
    if (!mats.empty()) originalOpacity = mats.front()->material().color.a;
}

void ObjectFader::OnFrame() {
    const float step = std::clamp(fadeSpeed * static_cast<float>(time().delta()), 0.0f, 1.0f);
    const float target = doFade ? fadeAmount : originalOpacity;
    for (const eng::Ref<eng::RenderShape>& shape : mats) {
        if (!shape) continue;
        eng::Material& mat = shape->material();
        mat.color.a += (target - mat.color.a) * step;
        // Applied every frame, not only on a change, so the mode always follows doFade even
        // if something else rewrote the material.
        SetRenderMode(mat, doFade);
    }
}

float ObjectFader::alpha() const {
    for (const eng::Ref<eng::RenderShape>& shape : mats)
        if (shape) return shape->renderMaterial().color.a;
    return originalOpacity;
}

bool ObjectFader::transparent() const {
    for (const eng::Ref<eng::RenderShape>& shape : mats)
        if (shape) return shape->renderMaterial().blended;
    return false;
}

}  // namespace game

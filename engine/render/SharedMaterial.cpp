/*
 * Exposes one named material as a component and finds such entries by name across the scene.
 * Binding writes into the existing data_ object and does not replace it, so handles already given
 * out see the new values.
 */
#include "engine/render/SharedMaterial.h"

#include "engine/core/Scene.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

namespace eng {

void SharedMaterial::Fields(FieldBinder& b) {
    b.Field("name", data_->name);
    data_->LookFields(b);
}

void SharedMaterial::Validate(LevelCheck& c) const {
    c.Require(!data_->name.empty(), "name", "a material name");
    c.Require(data_->queue >= 0, "queue", "a draw queue >= 0");
}

std::shared_ptr<Material> SharedMaterial::Find(Scene& scene, const std::string& name) {
    for (SharedMaterial* m : scene.FindAll<SharedMaterial>(true))
        if (m->name() == name) return m->data();
    return nullptr;
}

}  // namespace eng

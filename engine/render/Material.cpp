/*
 * Binds a material's drawing values but not its name, which each holder binds under a key of its
 * own.
 */
#include "engine/render/Material.h"

#include "engine/core/FieldBinder.h"

namespace eng {

void Material::LookFields(FieldBinder& b) {
    b.Field("color", color);
    b.Field("blended", blended);
    b.Field("depthWrite", depthWrite);
    b.Field("queue", queue);
    b.Field("emissive", emissive);
}

}  // namespace eng

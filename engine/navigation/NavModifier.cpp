/*
 * Resolves a modifier's local shape, own box before provider, and binds its three fields by name.
 */
#include "engine/navigation/NavModifier.h"

#include "engine/core/SceneObject.h"

namespace eng {

bool NavModifier::Shape(ShapeDesc& out) const {
    // One nonzero extent is enough: size (4, 0, 0) gives a flat box and skips the provider.
    if (hasOwnShape()) {
        out = ShapeDesc{ShapeDesc::Kind::Box, center, size};
        return true;
    }
    if (const auto* provider = object().GetComponent<ShapeProvider>()) {
        out = provider->LocalShape();
        return true;
    }
    // `out` is left unwritten here.
    return false;
}

void NavModifier::Fields(FieldBinder& b) {
    b.Field("area", area);
    b.Field("size", size);
    b.Field("center", center);
}

}  // namespace eng

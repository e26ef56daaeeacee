#pragma once

#include "engine/core/Math.h"

#include <string>

namespace eng {

class FieldBinder;

// How a surface is drawn. Plain data: objects share one by name (see SharedMaterial) until
// one of them asks for its own copy (RenderShape::material()).
struct Material {
    // Opaque geometry draws first; blended surfaces after every opaque one so what shows
    // through them is already on screen.
    static constexpr int kOpaqueQueue = 2000;
    static constexpr int kBlendedQueue = 3000;

    std::string name;          // empty for a material written inline on one object
    Vec4 color{1, 1, 1, 1};    // RGBA, linear; alpha only matters when blended
    bool blended = false;      // alpha-blended; false draws opaque
    bool depthWrite = true;    // a see-through surface usually stops writing depth
    int queue = 0;             // [Limit: >= 0] draw order; 0 picks kOpaqueQueue or kBlendedQueue from `blended`
    Vec3 emissive{0, 0, 0};    // added light, RGB; lamps and signs glow without a light source

    int drawQueue() const { return queue > 0 ? queue : (blended ? kBlendedQueue : kOpaqueQueue); }

    // Switches between the two usual set-ups at once: a see-through surface blends, writes no
    // depth and draws in the blended queue; an opaque one the reverse.
    void SetTransparent(bool transparent) {
        blended = transparent;
        depthWrite = !transparent;
        queue = transparent ? kBlendedQueue : kOpaqueQueue;
    }

    // The look without the name, bound by the component that holds it (a render shape's
    // inline material, a SharedMaterial).
    void LookFields(FieldBinder& b);

    bool SameLook(const Material& o) const {
        return color == o.color && blended == o.blended && depthWrite == o.depthWrite && queue == o.queue &&
               emissive == o.emissive;
    }
};

}  // namespace eng

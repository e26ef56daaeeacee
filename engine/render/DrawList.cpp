/*
 * Gathers what the renderer has to draw, taking each shape's current material and world matrix at
 * the moment of the call.
 */
#include "engine/render/DrawList.h"

#include "engine/core/Scene.h"
#include "engine/render/RenderShape.h"

#include <algorithm>

namespace eng {

std::vector<DrawItem> CollectDrawItems(Scene& scene) {
    std::vector<DrawItem> items;
    for (RenderShape* s : scene.FindAll<RenderShape>()) {
        if (!s->isActiveAndEnabled()) continue;
        const Material& m = s->renderMaterial();
        items.push_back({s, &m, s->transform().localToWorld(), m.drawQueue()});
    }
    // Stability matters: queues 3000, 2000, 2000 become 2000, 2000, 3000 with the two equal ones
    // still in the order they were found.
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.queue < b.queue; });
    return items;
}

}  // namespace eng

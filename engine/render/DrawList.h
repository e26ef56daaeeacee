#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace eng {

class Scene;
class RenderShape;
struct Material;

struct DrawItem {
    const RenderShape* shape = nullptr;
    const Material* material = nullptr;  // valid until the shape's material changes
    Mat4 world{1.0f};                    // object to world, shape centre not applied
    int queue = 0;
};

// Every active and enabled render shape of the scene, ordered by draw queue and, within one
// queue, by creation order, so two runs draw the same picture. Depth sorting inside a queue
// is the renderer's business.
std::vector<DrawItem> CollectDrawItems(Scene& scene);

}  // namespace eng

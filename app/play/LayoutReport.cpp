#include "app/play/LayoutReport.h"

#include <cmath>

namespace app {

nlohmann::json LayoutReport(const RenderFrame& frame, const eng::FramedView& view) {
    using nlohmann::json;
    json texts = json::array();
    for (const DrawnText& t : frame.texts)
        texts.push_back({{"id", t.objectId},
                         {"name", t.name},
                         {"text", t.text},
                         {"layer", t.layer == DrawnText::Layer::Screen ? "screen" : "world"},
                         {"rect", {t.min.x, t.min.y, t.max.x - t.min.x, t.max.y - t.min.y}},
                         {"onScreen", t.onScreen},
                         {"grown", t.grown}});
    const eng::Vec3 f = view.pose.forward();
    const eng::Vec3 p = view.pose.position;
    return {{"width", frame.width},
            {"height", frame.height},
            {"camera",
             {{"position", {p.x, p.y, p.z}},
              {"heading", glm::degrees(std::atan2(f.x, f.z))},
              {"pitch", glm::degrees(std::asin(-f.y))},
              {"fieldOfView", view.pose.fieldOfView}}},
            {"texts", std::move(texts)}};
}

}  // namespace app

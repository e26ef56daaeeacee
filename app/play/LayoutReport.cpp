/*
 * Turns a drawn frame into JSON: an entry for each text, the camera's pose with its angles in
 * degrees and, when pixels are given, two measurements taken from them. Frame colours are floats
 * from 0 to 1 while the image holds 8-bit levels, so the helpers convert before comparing. Frame,
 * view and pixels must belong to the same picture, because text rectangles are used directly as
 * pixel positions.
 */
#include "app/play/LayoutReport.h"

#include "app/render/Legibility.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {
// [Units: 8-bit levels] A pixel this close to the clear colour in every channel shows the sky.
constexpr int kSkyTolerance = 2;

int Level(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

double SkyShare(const Image& img, eng::Vec3 sky) {
    const int r = Level(sky.r), g = Level(sky.g), b = Level(sky.b);
    std::size_t count = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.Pixel(x, y);
            if (std::abs(p[0] - r) <= kSkyTolerance && std::abs(p[1] - g) <= kSkyTolerance && std::abs(p[2] - b) <= kSkyTolerance) ++count;
        }
    // An image without pixels reports 0 instead of dividing by zero.
    return img.width > 0 && img.height > 0 ? static_cast<double>(count) / (static_cast<double>(img.width) * img.height) : 0;
}

// The colour most pixels of a rectangle show: behind a text, its panel.
eng::Vec3 CommonColour(const Image& img, const DrawnText& t) {
    // Keys pack a colour as 0xRRGGBB: (255, 128, 0) becomes 0xFF8000. Glyph pixels are counted
    // too, so the panel wins only while it covers more pixels than any single colour of the text.
    std::map<std::uint32_t, int> counts;
    // Widened to whole pixels and cut to the image; the upper bound is exclusive. From 10.7 to
    // 20.2 the columns read are 10 to 20.
    const int x0 = std::max(0, static_cast<int>(t.min.x)), x1 = std::min(img.width, static_cast<int>(std::ceil(t.max.x)));
    const int y0 = std::max(0, static_cast<int>(t.min.y)), y1 = std::min(img.height, static_cast<int>(std::ceil(t.max.y)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = img.Pixel(x, y);
            ++counts[static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]];
        }
    // A rectangle wholly outside the image counts nothing, and there would be no entry to
    // dereference below.
    if (counts.empty()) return eng::Vec3(0);
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return eng::Vec3((most->first >> 16) & 255, (most->first >> 8) & 255, most->first & 255) / 255.0f;
}
}  // namespace

nlohmann::json LayoutReport(const RenderFrame& frame, const eng::FramedView& view, const Image* pixels) {
    using nlohmann::json;
    json texts = json::array();
    for (const DrawnText& t : frame.texts) {
        json entry = {{"id", t.objectId},
                      {"name", t.name},
                      {"text", t.text},
                      {"layer", t.layer == DrawnText::Layer::Screen ? "screen" : "world"},
                      {"rect", {t.min.x, t.min.y, t.max.x - t.min.x, t.max.y - t.min.y}},
                      {"onScreen", t.onScreen},
                      {"grown", t.grown}};
        if (pixels && t.onScreen && t.layer == DrawnText::Layer::Screen)
            entry["contrast"] = ContrastRatio(eng::Vec3(t.color), CommonColour(*pixels, t));
        texts.push_back(std::move(entry));
    }
    // Heading is 0 looking along +z and 90 along +x. Pitch is positive looking down: a forward y
    // of -0.5 gives 30.
    const eng::Vec3 f = view.pose.forward();
    const eng::Vec3 p = view.pose.position;
    json layout = {{"width", frame.width},
                   {"height", frame.height},
                   {"camera",
                    {{"position", {p.x, p.y, p.z}},
                     {"heading", glm::degrees(std::atan2(f.x, f.z))},
                     {"pitch", glm::degrees(std::asin(-f.y))},
                     {"fieldOfView", view.pose.fieldOfView}}},
                   {"texts", std::move(texts)}};
    if (pixels) layout["skyShare"] = SkyShare(*pixels, frame.skyColor);
    return layout;
}

}  // namespace app

#pragma once

#include "app/render/Image.h"
#include "app/render/RenderFrame.h"
#include "engine/camera/CameraFraming.h"

#include <nlohmann/json.hpp>

namespace app {

// What a frame drew, for the report of a `play` run: the frame's size, the view it was drawn
// from, and every text of the game with the rectangle round its glyphs in pixels ([x, y,
// width, height], top-left origin), whether it was on screen and how much the legibility floor
// grew it. With the frame's pixels it also says what they show: the share of the frame left
// at the clear colour (`skyShare`), and for each HUD text its contrast (WCAG's ratio) with
// the colour most of its rectangle shows, the panel behind it.
nlohmann::json LayoutReport(const RenderFrame& frame, const eng::FramedView& view, const Image* pixels);

}  // namespace app

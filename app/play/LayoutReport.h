#pragma once

#include "app/render/RenderFrame.h"
#include "engine/camera/CameraFraming.h"

#include <nlohmann/json.hpp>

namespace app {

// What a frame drew, for the report of a `play --screenshot` run: the frame's size, the view
// it was drawn from, and every text of the game with the rectangle round its glyphs in pixels
// ([x, y, width, height], top-left origin), whether it was on screen and how much the
// legibility floor grew it.
nlohmann::json LayoutReport(const RenderFrame& frame, const eng::FramedView& view);

}  // namespace app

#pragma once

#include "app/away/TimeAway.h"
#include "engine/core/Math.h"

#include <optional>
#include <string>
#include <vector>

namespace eng {
class Runtime;
}

namespace app {

class GlRenderer;
class SceneDraw;
class Window;
struct RenderFrame;

// What a returning player sees: a bar while the time away is played, then what happened,
// until a tap. Drawn on the screen layer over whatever the frame holds.
class AwayPanel {
public:
    // "Your park ran for 1 h 12 min".
    static std::string Title(double seconds);
    // The summary, one line each: visitors, money per pile, what waits for a repair, what ran empty.
    static std::vector<std::string> SummaryLines(const AwaySummary& summary);

    static void DrawProgress(const SceneDraw& draw, RenderFrame& frame, eng::Vec2 size, double played, double planned);
    static void DrawSummary(const SceneDraw& draw, RenderFrame& frame, eng::Vec2 size, const AwaySummary& summary);
};

// How the window's part of a start went.
struct AwayInWindow {
    std::optional<AwaySummary> summary;  // empty when nothing was to be played
    bool windowClosed = false;           // the person closed the window: the game ends
};

// Plays the start's time away with the bar on screen, redrawn at least every
// kAwayRedrawEvery of wall time; a tap or a key stops it where it is. Then shows the summary
// over the park as the run left it until a tap. Closing the window still commits what was
// played.
AwayInWindow PlayAwayInWindow(eng::Runtime& runtime, const AwayPlan& plan, Window& window, GlRenderer& renderer, SceneDraw& draw);

}  // namespace app

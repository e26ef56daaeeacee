/*
 * Plays the time a returning player was away inside an open window and shows what came of it. The
 * run advances in short slices, with input read and a progress bar redrawn between them; it is
 * then finished once, and a summary card stands over the park until a tap or the window's closing.
 * Each picture starts from a blank frame of the window's current size, is filled by the drawing
 * methods, then drawn and swapped.
 */
#include "app/play/AwayPanel.h"

#include "app/play/Window.h"
#include "app/render/RenderFrame.h"
#include "app/render/SceneDraw.h"
#include "app/render/gl/GlRenderer.h"
#include "engine/core/Runtime.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace app {

namespace {
// [Units: px] Sizes on a 720-pixel-high window; the panel scales with the window's height.
constexpr float kDesignHeight = 720;
constexpr float kTitleSize = 40;
constexpr float kLineSize = 26;
constexpr float kHintSize = 22;
constexpr float kBarWidth = 640;
constexpr float kBarHeight = 28;
constexpr float kPanelWidth = 760;
constexpr float kPadding = 28;
const eng::Vec4 kBackColor{0.08f, 0.1f, 0.16f, 0.88f};
const eng::Vec4 kBarBackColor{0.25f, 0.28f, 0.36f, 1};
const eng::Vec4 kBarColor{0.35f, 0.8f, 0.45f, 1};
const eng::Vec4 kTextColor{1, 1, 1, 1};
const eng::Vec4 kHintColor{0.75f, 0.78f, 0.85f, 1};

// Commas go in from the right, so the positions still to come stay valid: 1234567 becomes 1234,567
// and then 1,234,567. The sign is held back, or -123456 would come out as -,123,456.
std::string Grouped(long long value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return negative ? "-" + digits : digits;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// A plain rectangle on the screen layer, top-left corner and size in pixels.
void Rect(RenderFrame& frame, eng::Vec2 topLeft, eng::Vec2 size, eng::Vec4 color) {
    const float x0 = topLeft.x, y0 = topLeft.y, x1 = topLeft.x + size.x, y1 = topLeft.y + size.y;
    // Corners run bottom left, bottom right, top right, top left, with y growing downwards. kOrder
    // makes two triangles of them that share the corners 0 and 2, so a rectangle adds six
    // vertices.
    const float corners[4][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kOrder) {
        UiVertex v{};
        v.position[0] = corners[i][0];
        v.position[1] = corners[i][1];
        v.uv[0] = uv[i][0];
        v.uv[1] = uv[i][1];
        v.color[0] = color.r;
        v.color[1] = color.g;
        v.color[2] = color.b;
        v.color[3] = color.a;
        v.shape[0] = static_cast<float>(UiVertex::Rect);
        // The width to height ratio; a rectangle without height gets 1 instead of a division by
        // zero.
        v.shape[2] = size.y > 0 ? size.x / size.y : 1;
        frame.screen.push_back(v);
    }
}

// Seconds from an arbitrary start, so only differences between two calls mean anything.
double Now() { return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// True once the person tapped, clicked or pressed a key; `closed` once the window went.
bool Tapped(bool& closed) {
    bool tapped = false;
    SDL_Event e;
    // The whole queue is read even after a tap, so a quit waiting behind it is not missed.
    // `closed` is only ever set, never cleared, and a held key's repeats do not count as taps.
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closed = true;
        if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN || (e.type == SDL_KEYDOWN && !e.key.repeat)) tapped = true;
    }
    return tapped;
}

void Show(GlRenderer& renderer, Window& window, const RenderFrame& frame) {
    renderer.Draw(frame);
    window.Swap();
}
}  // namespace

std::string AwayPanel::Title(double seconds) { return "Your park ran for " + AwayDuration(seconds); }

// The title always comes first and DrawSummary relies on it. Two piles with nothing out of stock
// give six lines: title, visitors, total, two piles and repairs.
std::vector<std::string> AwayPanel::SummaryLines(const AwaySummary& summary) {
    std::vector<std::string> lines;
    lines.push_back(Title(summary.played) + (summary.stopped ? " (stopped early)" : ""));
    lines.push_back("Visitors: " + Grouped(summary.visitors));
    lines.push_back("Paid into the piles: " + Grouped(summary.moneyPaid));
    for (const AwaySummary::Pile& pile : summary.piles) lines.push_back("    " + pile.name + ": " + Grouped(pile.paid));
    lines.push_back(summary.broken.empty() ? "Nothing waits for a repair" : "Waiting for a repair: " + Joined(summary.broken));
    if (!summary.ranEmpty.empty()) lines.push_back("Out of stock: " + Joined(summary.ranEmpty));
    return lines;
}

void AwayPanel::DrawProgress(const SceneDraw& draw, RenderFrame& frame, eng::Vec2 size, double played, double planned) {
    // Turns design sizes into pixels: a window 1080 high gives 1.5, so the title is 60 pixels
    // high.
    const float k = size.y / kDesignHeight;
    // A window of 720x1280 gives k = 1.78 and a full bar of 1138 pixels, so the bar shrinks to 620
    // and the card around it just fills the width.
    const float barWidth = std::min(kBarWidth * k, size.x - 2 * kPadding * k);
    const eng::Vec2 barAt{(size.x - barWidth) * 0.5f, size.y * 0.5f};
    const std::string title = Title(planned);
    // The same dark card as the summary's, so the light hint reads on any sky.
    const float top = barAt.y - (kTitleSize + 2 * kPadding) * k;
    // In design pixels the card is 188 high and starts 96 above the bar's top. The hint ends 64
    // below that top, which leaves one padding of 28 under it.
    Rect(frame, {barAt.x - kPadding * k, top}, {barWidth + 2 * kPadding * k, (kTitleSize + kBarHeight + kHintSize + 3.5f * kPadding) * k},
         kBackColor);
    draw.AddScreenText(frame, title, {barAt.x, barAt.y - (kTitleSize + kPadding) * k}, kTitleSize * k, kTextColor);
    Rect(frame, barAt, {barWidth, kBarHeight * k}, kBarBackColor);
    // A plan of no length shows a full bar instead of dividing by zero, and the clamp keeps the
    // bar inside its back when more was played than planned.
    const double part = planned > 0 ? std::clamp(played / planned, 0.0, 1.0) : 1.0;
    Rect(frame, barAt, {barWidth * static_cast<float>(part), kBarHeight * k}, kBarColor);
    draw.AddScreenText(frame, AwayDuration(played) + " played - tap to stop here", {barAt.x, barAt.y + (kBarHeight + kPadding * 0.5f) * k},
                       kHintSize * k, kHintColor);
}

void AwayPanel::DrawSummary(const SceneDraw& draw, RenderFrame& frame, eng::Vec2 size, const AwaySummary& summary) {
    const float k = size.y / kDesignHeight;
    const std::vector<std::string> lines = SummaryLines(summary);
    const float width = std::min(kPanelWidth * k, size.x);
    // Follows the layout below: with six lines, 40 + 5 * 26 + 22 + 4 * 28 = 304 design pixels. A
    // change to the spacing there must be made here too.
    const float height = (kTitleSize + static_cast<float>(lines.size() - 1) * kLineSize + kHintSize + 4 * kPadding) * k;
    // A card taller than the window starts at the top edge, so the title stays visible and the
    // lower lines run off.
    const eng::Vec2 at{(size.x - width) * 0.5f, std::max(0.0f, (size.y - height) * 0.5f)};
    Rect(frame, at, {width, height}, kBackColor);
    float y = at.y + kPadding * k;
    draw.AddScreenText(frame, lines.front(), {at.x + kPadding * k, y}, kTitleSize * k, kTextColor);
    y += (kTitleSize + kPadding) * k;
    // y moves on after each line, so it ends just below the last one, where the hint is placed.
    for (std::size_t i = 1; i < lines.size(); ++i, y += kLineSize * k)
        draw.AddScreenText(frame, lines[i], {at.x + kPadding * k, y}, kLineSize * k, kTextColor);
    draw.AddScreenText(frame, "Tap to play", {at.x + kPadding * k, y + kPadding * k}, kHintSize * k, kHintColor);
}

AwayInWindow PlayAwayInWindow(eng::Runtime& runtime, const AwayPlan& plan, Window& window, GlRenderer& renderer, SceneDraw& draw) {
    AwayInWindow result;
    TimeAwayRun run(runtime, plan);
    RenderFrame frame;
    auto blank = [&] {
        const eng::Vec2 size = window.drawableSize();
        // Drawing adds to the frame, so it must be emptied each time or the last picture's
        // vertices would pile up. The size is read anew so that a resized window is laid out
        // correctly.
        frame = RenderFrame{};
        frame.width = static_cast<int>(size.x);
        frame.height = static_cast<int>(size.y);
        return size;
    };
    // 1. The run, a slice of frames at a time, with the bar redrawn between slices.
    while (!run.done()) {
        const double sliceEnd = Now() + kAwayRedrawEvery;
        // Advancing by one at a time lets the clock be read between steps, so a slice overruns by
        // one step at most.
        while (Now() < sliceEnd && run.Advance(1)) {
        }
        // A closed window alone does not make Tapped return true, so the flag is tested as well.
        // The outer loop ends only through done(), which Stop has to bring about.
        if (Tapped(result.windowClosed) || result.windowClosed) run.Stop();
        const eng::Vec2 size = blank();
        AwayPanel::DrawProgress(draw, frame, size, run.played(), run.planned());
        Show(renderer, window, frame);
    }
    // 2. One write for the whole run.
    const AwaySummary summary = run.Finish();
    // Comes after Finish, so the run is finished even when nothing was planned; only the summary
    // is skipped.
    if (plan.seconds <= 0) return result;
    result.summary = summary;
    // 3. The summary over the park as the run left it, until a tap.
    while (!result.windowClosed) {
        const eng::Vec2 size = blank();
        draw.Build(runtime, {0, 0, size.x, size.y}, frame);
        AwayPanel::DrawSummary(draw, frame, size, summary);
        Show(renderer, window, frame);
        // Read after the picture is shown, so the card appears at least once. The press that
        // stopped the run was already taken off the queue and does not close the card.
        if (Tapped(result.windowClosed)) break;
        // Keeps the loop from redrawing without pause; a frame time of 1/60 s becomes 16 ms once
        // the cast drops the fraction.
        SDL_Delay(static_cast<Uint32>(1000 * eng::Runtime::kHeadlessFrameTime));
    }
    return result;
}

}  // namespace app

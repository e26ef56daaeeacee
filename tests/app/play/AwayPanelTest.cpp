/*
 * Checks what the away panel tells a returning player, as text and as a picture. The first test
 * compares the lines built from a hand-filled AwaySummary. The second draws the progress bar into
 * a RenderFrame and measures the vertices left in its screen list, so no window is needed.
 */
#include "app/play/AwayPanel.h"

#include "app/render/GlyphAtlas.h"
#include "app/render/RenderFrame.h"
#include "app/render/SceneDraw.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace {

const GlyphAtlas& Atlas() {
    static const GlyphAtlas atlas(GlyphAtlas::DefaultFontFile());
    return atlas;
}

TEST(AwayPanel, TheSummarySaysWhatEachPileGotAndWhatWaits) {
    AwaySummary s;
    // The played time is in seconds: 4320 / 60 = 72 minutes, shown as 1 h 12 min.
    s.planned = s.played = 4320;
    s.visitors = 1076;
    s.moneyPaid = 21134;
    // The two amounts add up to moneyPaid: 5380 + 15754 = 21134. The leading ids appear in none of
    // the expected lines.
    s.piles = {{530, "Desk", 5380}, {770, "Carousel", 15754}};
    s.broken = {"Carousel", "Free fall"};
    s.ranEmpty = {"Hot dog stand"};
    const std::vector<std::string> lines = AwayPanel::SummaryLines(s);
    const std::vector<std::string> expected = {"Your park ran for 1 h 12 min", "Visitors: 1,076", "Paid into the piles: 21,134",
                                               "    Desk: 5,380",              "    Carousel: 15,754",
                                               "Waiting for a repair: Carousel, Free fall", "Out of stock: Hot dog stand"};
    EXPECT_EQ(lines, expected);

    // The piles stay filled in, so only the first and last lines are compared: 600 seconds give 10
    // min, and two empty lists give the closing line.
    s.stopped = true;
    s.played = 600;
    s.broken.clear();
    s.ranEmpty.clear();
    const std::vector<std::string> stopped = AwayPanel::SummaryLines(s);
    EXPECT_EQ(stopped.front(), "Your park ran for 10 min (stopped early)");
    EXPECT_EQ(stopped.back(), "Nothing waits for a repair");
}

// The bar's filled part grows with what was played: the picture moves as the run does.
TEST(AwayPanel, TheBarFillsWithThePlayedPart) {
    const SceneDraw draw(nullptr, &Atlas());
    auto widest = [&](double played) {
        RenderFrame frame;
        AwayPanel::DrawProgress(draw, frame, {1280, 720}, played, 7200);
        // The fill is the last plain rectangle; its width is its x extent.
        float minX = 1e9f, maxX = -1e9f;
        std::size_t last = 0;
        for (std::size_t i = 0; i < frame.screen.size(); ++i)
            if (frame.screen[i].shape[0] == static_cast<float>(UiVertex::Rect)) last = i;
        // A rectangle is taken as six vertices, two triangles, ending at the last one found.
        for (std::size_t i = last - 5; i <= last; ++i) {
            minX = std::min(minX, frame.screen[i].position[0]);
            maxX = std::max(maxX, frame.screen[i].position[0]);
        }
        return maxX - minX;
    };
    // Ratios rather than pixel widths are compared, so the bar may be resized freely, but its fill
    // must start from zero width.
    const float quarter = widest(1800), half = widest(3600), whole = widest(7200);
    EXPECT_GT(quarter, 0);
    EXPECT_NEAR(half, 2 * quarter, 0.01f);
    EXPECT_NEAR(whole, 4 * quarter, 0.01f);
}

}  // namespace
}  // namespace app

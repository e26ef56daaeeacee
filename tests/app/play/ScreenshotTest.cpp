#include "app/render/Image.h"
#include "app/render/Legibility.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <set>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// Share of a region's pixels whose three channels all lie above `level`.
double BrightShare(const Image& img, int x0, int y0, int x1, int y1, int level) {
    int bright = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total) {
            const auto* p = img.Pixel(x, y);
            if (p[0] > level && p[1] > level && p[2] > level) ++bright;
        }
    return total ? static_cast<double>(bright) / total : 0;
}

std::size_t Colours(const Image& img, int x0, int y0, int x1, int y1) {
    std::set<std::uint32_t> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto* p = img.Pixel(x, y);
            seen.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    return seen.size();
}

// The windowed game under a virtual X server with Mesa's software renderer, as CI runs it.
TEST(Screenshot, TheRenderTestLevelShowsThePark_AndItsHud) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";

    const fs::path dir = fs::temp_directory_path() / ("idlepark-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path png = dir / "shot.png";
    // GL drivers keep allocations for the life of the process; leak checks belong to our own tests.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24' ") + IDLEPARK_BINARY +
                                " play --level RenderTest --size 1280x720 --frames 20 --screenshot " + png.string() + " --save " +
                                (dir / "save.db").string() + " > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "out.txt").string();

    const Image img = ReadPng(png.string());
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    EXPECT_GT(Colours(img, 0, 0, 1280, 720), 500u) << "not one flat colour";
    // The park fills the middle of the view with more than sky or grass.
    EXPECT_GT(Colours(img, 320, 180, 960, 540), 200u);
    // The money counter: white digits on a dark plate under the top edge, and the gear button.
    EXPECT_GT(BrightShare(img, 540, 15, 780, 80, 235), 0.03);
    EXPECT_GT(BrightShare(img, 10, 10, 100, 100, 235), 0.15);
    fs::remove_all(dir);
}

// What a phone player sees of the shipped park, read from what was drawn rather than guessed:
// the report's layout gives each text's rectangle and, from the frame's pixels, how much is sky
// and how the counter stands out from its panel.
TEST(Screenshot, TheParkOnAPhoneShowsGroundAndTextsAPlayerCanRead) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";

    const fs::path dir = fs::temp_directory_path() / ("idlepark-phone-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 390x844x24' ") + IDLEPARK_BINARY +
                                " play --level IdleBase --size 390x844 --frames 20 --screenshot " + (dir / "shot.png").string() +
                                " --report " + (dir / "report.json").string() + " --save " + (dir / "save.db").string() + " > " +
                                (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (dir / "out.txt").string();

    std::ifstream in(dir / "report.json");
    const nlohmann::json layout = nlohmann::json::parse(in).at("layout");
    EXPECT_EQ(layout.at("width"), 390);
    EXPECT_EQ(layout.at("height"), 844);
    EXPECT_LE(layout.at("skyShare").get<double>(), 0.15);
    int onScreen = 0;
    bool counter = false;
    for (const nlohmann::json& text : layout.at("texts")) {
        if (!text.at("onScreen").get<bool>()) continue;
        ++onScreen;
        SCOPED_TRACE(text.at("name").get<std::string>());
        EXPECT_GE(text.at("rect")[3].get<double>(), kLegibleTextHeight);
        if (text.at("name") == "MoneyText") {
            counter = true;
            EXPECT_GE(text.at("contrast").get<double>(), kLeastContrast);
        }
    }
    EXPECT_TRUE(counter) << "the money counter is on screen";
    EXPECT_GE(onScreen, 2) << "the counter and the park's signs";
    // The picture and the report describe the same frame.
    const Image img = ReadPng((dir / "shot.png").string());
    EXPECT_EQ(img.width, 390);
    EXPECT_EQ(img.height, 844);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app

/*
 * Plays the input steps printed on a documentation page against the shipped park and checks what
 * they bring about. The steps are taken from the page's JSON blocks, parsed into a script and fed
 * to a game runtime frame by frame for 21 seconds of unscaled time. Distances are sampled inside
 * that loop; the settings panel and the log are checked after it.
 */
#include "app/GameSetup.h"
#include "app/sim/InputScript.h"
#include "app/sim/SimCommand.h"
#include "game/core/Settings.h"
#include "tests/docs/DocBlocks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace app::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Drops the height, so pivots at different levels do not add to the distance.
float FlatDistance(const eng::SceneObject& a, const eng::SceneObject& b) {
    eng::Vec3 d = a.transform().position() - b.transform().position();
    d.y = 0;
    return glm::length(d);
}

// The input example of the presentation page, run in the shipped park through the same
// driver as `sim --input`: the stick walks the keeper, walkTo brings it to the desk zone and
// the call opens the settings panel, with no step skipped.
TEST(InputExampleTest, TheDocumentedStepsDoWhatThePageSaysInTheShippedPark) {
    json steps;
    // The last block that mentions walkTo wins; with none, steps stays null and the assertion
    // below stops the test.
    for (const std::string& block : JsonBlocks("docs/presentation.md"))
        if (block.find("walkTo") != std::string::npos) steps = json::parse(block);
    ASSERT_TRUE(steps.is_array()) << "no input example on the page";

    // The process id keeps parallel runs apart, and a folder left under the same id is cleared so
    // that no old save is loaded.
    const fs::path dir = fs::temp_directory_path() / ("idlepark-docs-input-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions options;
    options.level = "IdleBase";
    options.savePath = (dir / "save.db").string();
    options.seed = 1;
    auto runtime = CreateGame(options);
    InputScript script = InputScript::Parse(steps, "docs/presentation.md");
    const InputDriver driver = MakeInputDriver(*runtime);

    eng::SceneObject* keeper = runtime->scene().FindById(100);
    eng::SceneObject* desk = runtime->scene().FindById(525);
    ASSERT_TRUE(keeper && desk);
    const eng::Vec3 start = keeper->transform().position();
    float movedByStick = 0, closestToDesk = std::numeric_limits<float>::max();
    const double dt = eng::Runtime::kHeadlessFrameTime;
    while (runtime->time().unscaledTime() < 21) {
        script.ApplyDue(*runtime, driver, dt);
        driver.beforeFrame();
        runtime->RunFrame(dt);
        const double now = runtime->time().unscaledTime();
        // Straight-line distance from the start, last sampled at 3 s; the desk distance is the
        // smallest one seen after 5 s.
        if (now <= 3) movedByStick = glm::length(keeper->transform().position() - start);
        if (now > 5) closestToDesk = std::min(closestToDesk, FlatDistance(*keeper, *desk));
    }

    EXPECT_GT(movedByStick, 1.0f);
    EXPECT_LE(closestToDesk, 0.31f);
    auto* settings = runtime->scene().FindById(400)->GetComponent<game::Settings>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->settingsPanel);
    EXPECT_TRUE(settings->settingsPanel->activeSelf());
    for (const auto& entry : runtime->log().entries()) EXPECT_EQ(entry.text.find("input step"), std::string::npos) << entry.text;
    // The save file lies in dir, so the runtime goes before the folder does.
    runtime.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app::test

#include "app/GameSetup.h"
#include "engine/animation/Animator.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/level/LevelError.h"
#include "engine/render/RenderShape.h"
#include "game/core/Economy.h"
#include "tests/common/TestRuntime.h"
#include "tests/docs/DocBlocks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace app::test {
namespace {

using nlohmann::json;
using eng::test::SourcePath;

class LevelFormatExampleTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    json example = json::parse(JsonBlocks("docs/level-format.md").at(0));
    LevelFormatExampleTest() { RegisterAllComponents(t.runtime); }
};

// A designer starts from this example: it must load with the game's own component types
// and build what the text around it says it builds.
TEST_F(LevelFormatExampleTest, TheExampleLevelLoadsAsWrittenAndBuildsWhatThePageSays) {
    t.LoadLevel(example, "docs/level-format.md");
    t.Frames(3);

    eng::SceneObject* gate = t.scene().FindById(10);
    ASSERT_NE(gate, nullptr);
    EXPECT_NEAR(gate->transform().localEulerAngles().y, 90.0f, 1e-3f);
    ASSERT_NE(gate->GetComponent<game::Economy>(), nullptr);
    EXPECT_EQ(gate->GetComponent<game::Economy>()->receptionValue, 5);
    ASSERT_NE(t.scene().FindById(11), nullptr);
    EXPECT_NE(t.scene().FindById(11)->GetComponent<eng::RenderShape>(), nullptr) << "the render shorthand";

    // The placement: the template's objects at idBase + local id, the root renamed and
    // moved, the override applied, and "#1" pointing at this copy's own marker.
    eng::SceneObject* lookout = t.scene().FindById(100);
    eng::SceneObject* marker = t.scene().FindById(101);
    ASSERT_NE(lookout, nullptr);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(lookout->name(), "Lookout by the gate");
    EXPECT_EQ(lookout->transform().position(), eng::Vec3(2, 0, 5));
    EXPECT_EQ(marker->name(), "Marker");
    EXPECT_FALSE(marker->activeSelf());
    auto* camera = lookout->GetComponent<eng::VirtualCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->follow.get(), &marker->transform());
}

// The page promises that a load error names the file, the JSON path and what was expected.
TEST_F(LevelFormatExampleTest, ABadFieldInTheExampleNamesTheFileAndThePlace) {
    example["objects"][1]["override"] = {{"1", {{"position", "up"}}}};
    try {
        t.LoadLevel(example, "docs/level-format.md");
        FAIL() << "loaded";
    } catch (const eng::LevelError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("docs/level-format.md: /objects/1/override/1/position: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(t.scene().roots().empty()) << "a bad level leaves the scene empty";
}

// The format-2 example: the kit and the level written where the page puts them, then loaded.
TEST_F(LevelFormatExampleTest, TheFormatTwoExampleLoadsWithItsKitAsWritten) {
    namespace fs = std::filesystem;
    const std::vector<std::string> blocks = JsonBlocks("docs/level-format.md");
    ASSERT_GE(blocks.size(), 3u);
    const fs::path dir = fs::temp_directory_path() / ("idlepark-format-two-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "kit");
    std::ofstream(dir / "kit" / "people.kit.json") << blocks[1];
    std::ofstream(dir / "Example.json") << blocks[2];
    eng::LevelLoader::LoadFile(t.runtime, (dir / "Example.json").string());
    fs::remove_all(dir);
    t.Frames(3);

    eng::SceneObject* lookout = t.scene().FindById(200);
    eng::SceneObject* marker = t.scene().FindById(210);
    eng::SceneObject* guard = t.scene().FindById(220);
    ASSERT_TRUE(lookout && marker && guard);
    EXPECT_EQ(lookout->GetComponent<eng::VirtualCamera>()->follow.get(), &marker->transform());
    EXPECT_EQ(marker->transform().position(), eng::Vec3(2, 2, 5));
    EXPECT_EQ(guard->name(), "Guard");
    EXPECT_FALSE(guard->activeSelf());
    const json poses = json::parse(blocks[1])["shared"]["PersonPoses"];
    for (int id : {100, 220}) {
        SCOPED_TRACE(id);
        auto* animator = t.scene().FindById(id)->GetComponent<eng::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_EQ(animator->controller, poses);
        EXPECT_TRUE(animator->HasState("Walk"));
    }
}

}  // namespace
}  // namespace app::test

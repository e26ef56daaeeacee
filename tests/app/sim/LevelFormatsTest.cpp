#include "app/GameSetup.h"
#include "app/sim/SimCommand.h"
#include "engine/animation/Animator.h"
#include "engine/level/LevelLoader.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// A format-2 level's kits, with the kits they name, folded into its own templates and pieces.
void FoldKits(json& into, const json& doc, const fs::path& file) {
    for (const auto& name : doc.value("kits", json::array())) {
        const fs::path kitFile = file.parent_path() / name.get<std::string>();
        const json kit = ReadJson(kitFile);
        FoldKits(into, kit, kitFile);
        for (const char* key : {"templates", "shared"}) {
            const json part = kit.value(key, json::object());
            for (auto it = part.begin(); it != part.end(); ++it) into[key][it.key()] = it.value();
        }
    }
}

void Inline(json& node, const json& shared) {
    if (node.is_string()) {
        const std::string s = node.get<std::string>();
        if (s.size() > 1 && s[0] == '@' && shared.contains(s.substr(1))) node = shared[s.substr(1)];
    } else if (node.is_structured()) {
        for (auto& child : node) Inline(child, shared);
    }
}

// The same level written in the other format: a format-1 file marked format 2, and a format-2
// file as format 1 with every kit template and shared piece written out where it is used.
json InTheOtherFormat(const fs::path& file) {
    json level = ReadJson(file);
    if (level["format"] == 1) {
        level["format"] = 2;
        return level;
    }
    FoldKits(level, level, file);
    const json shared = level.value("shared", json::object());
    level.erase("kits");
    level.erase("shared");
    Inline(level, shared);
    level["format"] = 1;
    return level;
}

class LevelFormatsTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("idlepark-formats-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "other");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Checksum(const std::string& levelsDir, const std::string& level) {
        SimOptions o;
        o.seconds = 2;
        o.game.level = level;
        o.game.levelsDir = levelsDir;
        o.game.seed = 7;
        o.reportPath = (dir / "report.json").string();
        EXPECT_EQ(RunSim(o), 0) << level << " from " << levelsDir;
        return ReadJson(dir / "report.json").value("checksum", "");
    }
};

// Format 2 reads every format-1 level as format 1 does, and a shipped format-2 level plays as
// its format-1 spelling: a short run of each ends on the same checksum.
TEST_F(LevelFormatsTest, EveryShippedLevelPlaysTheSameInEitherFormat) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DefaultLevelsDir()))
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
            std::ofstream(dir / "other" / entry.path().filename()) << InTheOtherFormat(entry.path()).dump(1);
        }
    ASSERT_GE(names.size(), 8u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Checksum(DefaultLevelsDir(), name), Checksum((dir / "other").string(), name));
    }
}

// Until the park itself is placed from the kit, the kit's templates and pieces are copies of
// the park's: a change to one without the other is a drift this catches.
TEST(LevelFormatsParkTest, TheParkKitHoldsTheParksOwnTemplatesAndPieces) {
    const json park = ReadJson(DefaultLevelsDir() + "/IdleBase.json");
    const json kit = ReadJson(DefaultLevelsDir() + "/kit/park.kit.json");
    ASSERT_FALSE(kit["templates"].empty());
    for (const char* key : {"templates", "shared"})
        for (auto it = kit[key].begin(); it != kit[key].end(); ++it) {
            SCOPED_TRACE(it.key());
            ASSERT_TRUE(park[key].contains(it.key()));
            EXPECT_EQ(park[key][it.key()], it.value());
        }
}

// The keeper and every visitor animate from the one controller the park shares, with every
// layer and pose the copies each carried.
TEST(LevelFormatsParkTest, TheKeeperAndTheVisitorsShareOneAnimatorController) {
    eng::test::TestRuntime t;
    RegisterAllComponents(t.runtime);
    eng::LevelLoader::LoadFile(t.runtime, DefaultLevelsDir() + "/IdleBase.json");
    const auto& library = t.runtime.System<eng::TemplateLibrary>();
    ASSERT_NE(library.FindShared("PersonAnimator"), nullptr);
    const json& shared = library.FindShared("PersonAnimator")->value;
    auto* keeper = t.scene().FindById(100)->GetComponent<eng::Animator>();
    eng::SceneObject& visitor = eng::Instantiate(t.runtime, *library.Find("Customer"));
    auto* walker = visitor.GetComponent<eng::Animator>();
    ASSERT_TRUE(keeper && walker);
    for (const eng::Animator* a : {keeper, walker}) {
        EXPECT_EQ(a->controller, shared);
        EXPECT_EQ(a->layerCount(), 3);
        EXPECT_TRUE(a->HasState("Sleep", 0));
        EXPECT_TRUE(a->HasState("Hold", a->LayerIndex("RightArm")));
    }
}

}  // namespace
}  // namespace app

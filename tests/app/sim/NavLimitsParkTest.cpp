// The shipped park with one navigation setting or one piece of its ground made absurd: each
// is refused at load by the real executable (exit 2, the file and the JSON path on stderr),
// never a crash under the sanitizers, nor a park that starts and admits nobody.
#include "app/GameSetup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where the park's ground and its navigation surface stand in levels/IdleBase.json.
const std::string kGround = "/objects/28";
const std::string kSurface = "/objects/43/components/0";

struct Edit {
    std::string pointer;
    json value;
};

struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::string path;  // where the error points
    std::string says;
};

std::vector<Case> Cases() {
    const json huge = {1e30, 1, 1e30};
    auto groundOfSize = [](double size) {
        const json box = {size, 1, size};
        return std::vector<Edit>{{kGround + "/render/size", box}, {kGround + "/components/0/size", box}};
    };
    return {
        {"CellSize1e30", {{kSurface + "/cellSize", 1e30}}, kSurface + "/cellSize", "expected a cell size from 0.01 to 5 m"},
        {"AgentRadius1e30", {{kSurface + "/agentRadius", 1e30}}, kSurface + "/agentRadius",
         "expected a radius above 0 and at most 10 m"},
        {"AgentHeight1e30", {{kSurface + "/agentHeight", 1e30}}, kSurface + "/agentHeight",
         "expected a height above 0 and at most 20 m"},
        {"CellHeight1e30", {{kSurface + "/cellHeight", 1e30}}, kSurface + "/cellHeight", "expected a cell height from 0.01 to 1 m"},
        {"GroundSize3e5", groundOfSize(3e5), kGround + "/components/0/size", "expected extents of at most 200000 m"},
        {"GroundSize1e6", groundOfSize(1e6), kGround + "/components/0/size", "expected extents of at most 200000 m"},
        {"GroundSize1e30", groundOfSize(1e30), kGround + "/components/0/size", "expected extents of at most 200000 m"},
        // The shape the mesh is baked from, the ground's render box, without its collider.
        {"GroundRenderSize3e5", {{kGround + "/render/size", {3e5, 1, 3e5}}}, kGround + "/render",
         "expected ground and obstacles of the navigation mesh within 100000 m"},
        {"GroundScale1e5", {{kGround + "/scale", 1e5}}, kGround + "/scale", "expected ground and obstacles of the navigation mesh within 100000 m"},
        {"GroundScale1e30", {{kGround + "/scale", 1e30}}, kGround + "/scale", "expected ground and obstacles of the navigation mesh within 100000 m"},
        {"GroundScale0", {{kGround + "/scale", 0}}, "/objects/43/components/0",
         "the navigation mesh has no walkable ground, so no visitor could walk the park: no active NavModifier adds ground"},
        {"GroundCollider1e30", {{kGround + "/components/0/size", huge}}, kGround + "/components/0/size",
         "expected extents of at most 200000 m"},
        {"GroundRotation1e30", {{kGround + "/rotation", {1e30, 0, 0}}}, kGround + "/rotation",
         "expected Euler angles [x, y, z] in degrees, each within -36000..36000"},
        {"GroundOnItsSide", {{kGround + "/rotation", {90, 0, 0}}}, kSurface,
         "the navigation mesh has no walkable ground, so no visitor could walk the park"},
    };
}

TEST(NavLimitsPark, EveryAbsurdSettingOrGroundIsALoadErrorWithFileAndPath) {
    const fs::path dir = fs::temp_directory_path() / ("idlepark-navlimits-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    json park;
    std::ifstream(DefaultLevelsDir() + "/IdleBase.json") >> park;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        json level = park;
        for (const Edit& e : c.edits) {
            // The object or component edited is the park's own (its field may be left at the default).
            ASSERT_TRUE(level.contains(json::json_pointer(e.pointer).parent_pointer())) << e.pointer;
            level[json::json_pointer(e.pointer)] = e.value;
        }
        const fs::path file = dir / (std::string(c.name) + ".json");
        std::ofstream(file) << level.dump();
        const fs::path err = dir / "stderr.txt";
        const std::string command = std::string(IDLEPARK_BINARY) + " sim --seconds 1 --level " + file.string() + " --save " +
                                    (dir / "save.db").string() + " --report " + (dir / "report.json").string() + " 2>" +
                                    err.string() + " >/dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(err);
        const std::string said(std::istreambuf_iterator<char>(in), {});
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 2) << said;
        EXPECT_NE(said.find(file.string() + ": " + c.path + ": " + c.says), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(dir / "report.json"));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app

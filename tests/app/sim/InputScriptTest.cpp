// Steps that parse but find nothing to act on when they come due: the run stops with status 2
// and names the file and the step, as a step written wrong in any other way does.
#include "app/sim/InputScript.h"
#include "app/sim/SimCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(InputScript, AStepWithNothingToActOnIsAnInputErrorNamingTheStep) {
    const fs::path dir = fs::temp_directory_path() / ("idlepark-inputscript-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::string steps;
        std::string says;
    };
    // Object 400 holds the shipped park's settings panel; the first step of each file is fine.
    const std::string fine = R"({"at": 0.5, "call": {"object": 400, "component": "Settings", "operation": "ToggleMusic"}})";
    const std::vector<Case> cases = {
        {"WalkToAMissingObject", "[" + fine + R"(, {"at": 1, "walkTo": 999999}])", "in.json: /1/walkTo: no object with id 999999"},
        {"CallOnAMissingObject", "[" + fine + R"(, {"at": 1, "call": {"object": 999999, "component": "Settings", "operation": "ToggleMusic"}}])",
         "in.json: /1/call/object: no object with id 999999"},
        {"CallOnAComponentTheObjectLacks", "[" + fine + R"(, {"at": 1, "call": {"object": 400, "component": "Reception", "operation": "ToggleMusic"}}])",
         "in.json: /1/call/component: object 400 has no Reception"},
        // Steps run in time order: the file's first step is the one that fails here.
        {"CallOfAMissingOperation", R"([{"at": 2, "call": {"object": 400, "component": "Settings", "operation": "Explode"}}, )" + fine + "]",
         "in.json: /0/call/operation: Settings has no operation Explode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "in.json") << c.steps;
        SimOptions o;
        o.seconds = 3;
        o.game.savePath = (dir / "save.db").string();
        o.inputPath = (dir / "in.json").string();
        o.reportPath = (dir / "report.json").string();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunSim(o), 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find((dir / c.says).string() + " when the step came due at "), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "report.json"));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app

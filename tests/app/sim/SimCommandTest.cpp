#include "app/sim/InputScript.h"
#include "app/sim/SimCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SimCommandTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps runs of this suite from other checkouts on the same machine
        // out of each other's files.
        dir = fs::temp_directory_path() / ("idlepark-sim-" + std::to_string(::getpid()) + "-" +
                                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    SimOptions Options(double seconds, const std::string& report = "report.json") {
        SimOptions o;
        o.seconds = seconds;
        o.game.savePath = (dir / "save.db").string();
        o.game.seed = 7;
        o.reportPath = (dir / report).string();
        return o;
    }
    json ReadReport(const std::string& name = "report.json") {
        std::ifstream in(dir / name);
        return json::parse(in);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(SimCommandTest, FiveSecondRunStartsUpIntoThePark) {
    ASSERT_EQ(RunSim(Options(5)), 0);
    const json r = ReadReport();
    EXPECT_EQ(r["scene"], "IdleBase");
    EXPECT_EQ(r["frames"], 300);
    std::vector<std::string> texts;
    for (auto& e : r["log"]) texts.push_back(e["text"]);
    const auto ready = std::find(texts.begin(), texts.end(), "TolvekVaro SDK is ready. Starting the game...");
    const auto started = std::find(texts.begin(), texts.end(), "Game is started");
    ASSERT_NE(ready, texts.end());
    ASSERT_NE(started, texts.end());
    EXPECT_LT(ready, started);
    for (const char* key : {"scene", "seconds", "frames", "log", "store", "texts", "objects", "checksum"})
        EXPECT_TRUE(r.contains(key)) << key;
}

TEST_F(SimCommandTest, SameLevelSeedAndInputGiveTheSameChecksum) {
    Write("input.json", R"([{"at": 0.5, "call": {"object": 1, "component": "GameManager", "operation": "None"}}])");
    SimOptions a = Options(3, "a.json");
    a.inputPath = (dir / "input.json").string();
    SimOptions b = a;
    b.reportPath = (dir / "b.json").string();
    ASSERT_EQ(RunSim(a), 0);
    fs::remove(dir / "save.db");
    ASSERT_EQ(RunSim(b), 0);
    EXPECT_EQ(ReadReport("a.json")["checksum"], ReadReport("b.json")["checksum"]);
}

// Levels by name come from IDLEPARK_LEVELS when it is set, and --levels wins over it.
TEST_F(SimCommandTest, LevelsAreReadFromTheLevelsVariableUnlessTheLevelsOptionSaysOtherwise) {
    for (const char* folder : {"from-variable", "from-option"}) {
        fs::create_directories(dir / folder);
        Write(std::string(folder) + "/Tiny.json",
              R"({"format": 1, "scene": ")" + std::string(folder) + R"(", "objects": [{"id": 1, "name": "Lamp"}]})");
    }
    ASSERT_EQ(::setenv("IDLEPARK_LEVELS", (dir / "from-variable").c_str(), 1), 0);
    SimOptions o = Options(0.1);
    o.game.level = "Tiny";
    const int byVariable = RunSim(o);
    const json variableReport = ReadReport();
    o.game.levelsDir = (dir / "from-option").string();
    const int byOption = RunSim(o);
    ::unsetenv("IDLEPARK_LEVELS");
    ASSERT_EQ(byVariable, 0);
    ASSERT_EQ(byOption, 0);
    EXPECT_EQ(variableReport["scene"], "from-variable");
    EXPECT_EQ(ReadReport()["scene"], "from-option");
}

TEST_F(SimCommandTest, BadLevelExitsWithStatusTwo) {
    Write("broken.json", R"({"format": 1, "scene": "X", "objects": [{"id": 1, "components": [{"type": "Nope"}]}]})");
    SimOptions o = Options(1);
    o.game.level = (dir / "broken.json").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(o), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("broken.json: /objects/0/components/0/type: unknown component type Nope"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "report.json"));
}

TEST_F(SimCommandTest, CorruptSaveIsMovedAsideAndTheRunGoesOn) {
    Write("save.db", "this is not a database, but someone's bytes all the same");
    ASSERT_EQ(RunSim(Options(1)), 0);
    int moved = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) ++moved;
    EXPECT_EQ(moved, 1);
    bool logged = false;
    const json report = ReadReport();
    for (auto& e : report["log"])
        logged |= e["level"] == "error" && e["text"].get<std::string>().find("save.db.corrupt-") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SimCommandTest, InputStepsWalkThePlayerWhereTheySay) {
    // The park's cross path is object 202 at (0, 0, 4); the player starts at (0, 0, -6).
    Write("walk.json", R"([{"at": 0.5, "walkTo": 202}, {"at": 4, "stick": [1, 0]}, {"at": 5, "stick": [0, 0]}])");
    SimOptions o = Options(6);
    o.inputPath = (dir / "walk.json").string();
    ASSERT_EQ(RunSim(o), 0);
    const json report = ReadReport();
    json player;
    for (auto& obj : report["objects"])
        if (obj["name"] == "Player") player = obj;
    ASSERT_FALSE(player.is_null());
    // Arrived within reach of the path, then a second of full stick to the right (4 units).
    EXPECT_NEAR(player["position"][0].get<double>(), 4.0, 0.1);
    EXPECT_NEAR(player["position"][2].get<double>(), 4.0, 0.3);
}

TEST_F(SimCommandTest, ButtonStepsReachTheSettingsAndTheReportTellsWhatWouldHaveSoundedAndBuzzed) {
    // Object 400 is the park's settings panel: haptics on (its own pulse is felt), music off.
    Write("buttons.json", R"([{"at": 1, "call": {"object": 400, "component": "Settings", "operation": "ToggleHaptic"}},
                              {"at": 2, "call": {"object": 400, "component": "Settings", "operation": "ToggleMusic"}}])");
    SimOptions o = Options(3);
    o.inputPath = (dir / "buttons.json").string();
    ASSERT_EQ(RunSim(o), 0);
    const json r = ReadReport();
    EXPECT_EQ(r["store"]["haptic"], 1);
    EXPECT_EQ(r["store"]["music"], 0);
    int toggles = 0;
    for (auto& a : r["audio"]) toggles += a["clip"] == "toggleSettings";
    EXPECT_EQ(toggles, 2);
    ASSERT_EQ(r["haptics"].size(), 2u);
    EXPECT_EQ(r["haptics"][0]["preset"], "MediumImpact");
    EXPECT_NEAR(r["haptics"][0]["t"].get<double>(), 1.0, 1.0 / 60 + 1e-9);
}

TEST_F(SimCommandTest, InputStepsAreCheckedWithFileAndPath) {
    struct Case { std::string text; std::string message; };
    const Case cases[] = {
        {R"([{"at": 1, "stick": [0, 2]}])", "in.json: /0/stick: expected [horizontal, vertical] in -1..1"},
        {R"([{"stick": [0, 1]}])", "in.json: /0/at: expected the step's time in seconds (>= 0)"},
        {R"([{"at": 1, "pointer": true, "walkTo": 3}])", "in.json: /0: expected exactly one of stick, pointer, walkTo or call"},
        {R"([{"at": 1, "call": {"object": 3, "component": "X"}}])", "in.json: /0/call/operation: expected a name"},
    };
    for (const auto& c : cases) {
        try {
            InputScript::Parse(json::parse(c.text), "in.json");
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(SimCommandTest, TheAutopilotPlaysTheSameRunForTheSameSeedAndTheReportCountsIt) {
    // The first visitors walk from the gate to the desk before anyone can be admitted; a larger
    // park with roads takes them a little longer than half a minute to fill the line.
    SimOptions a = Options(40, "a.json");
    a.autopilot = true;
    SimOptions b = a;
    b.reportPath = (dir / "b.json").string();
    ASSERT_EQ(RunSim(a), 0);
    fs::remove(dir / "save.db");
    ASSERT_EQ(RunSim(b), 0);
    const json ra = ReadReport("a.json"), rb = ReadReport("b.json");
    EXPECT_EQ(ra["checksum"], rb["checksum"]);
    // Everything but the wall clock's speed repeats.
    json sa = ra["stats"], sb = rb["stats"];
    sa.erase("simulatedSecondsPerWallSecond");
    sb.erase("simulatedSecondsPerWallSecond");
    EXPECT_EQ(sa, sb);
    const json& s = ra["stats"];
    for (const char* key : {"admissions", "rides", "breakdowns", "repairs", "moneyPaidIntoPiles", "moneyCollected",
                            "customersCreated", "customersRemovedAtExits", "customersAlive", "simulatedSecondsPerWallSecond"})
        EXPECT_TRUE(s.contains(key)) << key;
    // Forty seconds at the desk admit several customers, each paying the desk's value.
    EXPECT_GE(s["admissions"].get<int>(), 5);
    EXPECT_GE(s["moneyPaidIntoPiles"].get<int>(), 5 * s["admissions"].get<int>());
    EXPECT_EQ(s["customersCreated"].get<int>(), s["customersAlive"].get<int>() + s["customersRemovedAtExits"].get<int>());
    EXPECT_GT(s["simulatedSecondsPerWallSecond"].get<double>(), 0);
    // A run without the pilot admits nobody: the desk needs someone standing at it.
    SimOptions idle = Options(10, "idle.json");
    fs::remove(dir / "save.db");
    ASSERT_EQ(RunSim(idle), 0);
    EXPECT_EQ(ReadReport("idle.json")["stats"]["admissions"], 0);
}

TEST_F(SimCommandTest, TheExecutableExitsWithStatusTwoOnABadLevelOrCommandLine) {
    Write("broken.json", "{ not json");
    const std::string base = std::string(IDLEPARK_BINARY) + " sim --save " + (dir / "save.db").string();
    const int badLevel = std::system((base + " --seconds 1 --level " + (dir / "broken.json").string() + " 2>/dev/null").c_str());
    const int badArgs = std::system((base + " --seconds -3 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(badLevel), 2);
    EXPECT_EQ(WEXITSTATUS(badArgs), 2);
}

}  // namespace
}  // namespace app

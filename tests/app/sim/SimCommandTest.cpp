/*
 * Plays short headless runs and judges them by exit status, stderr text, the JSON report and the
 * save file left behind. A test prepares files in its own folder, fills in SimOptions, calls
 * RunSim in this process or the built executable through a shell, then reads back what was
 * written. Runs within one test share save.db, so a later run goes on from the earlier one unless
 * the test removes the save first. The input script parser and ValidUtf8 are also called directly.
 * Status 2 stands for refused input here, and 1 for a report that failed while being written.
 */
#include "app/away/TimeAway.h"
#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "app/sim/SimCommand.h"
#include "app/GameSetup.h"
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace app {
namespace {

// The shipped park's pad that hires the desk's host.
constexpr int kDeskHostPad = 2050;

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test a private folder, so saves, reports and inputs of one test cannot leak into the
// next.
class SimCommandTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps runs of this suite from other checkouts on the same machine
        // out of each other's files.
        dir = fs::temp_directory_path() / ("idlepark-sim-" + std::to_string(::getpid()) + "-" +
                                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A killed process leaves its folder behind and its id can come round again, so the folder
        // is emptied before use.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Runs after a failed ASSERT too, since that only leaves the test body.
    void TearDown() override { fs::remove_all(dir); }

    // The fixed seed makes runs repeatable. Every call points at the same save.db, while the
    // report name can differ so that two runs of one test keep both reports.
    SimOptions Options(double seconds, const std::string& report = "report.json") {
        SimOptions o;
        o.seconds = seconds;
        o.game.savePath = (dir / "save.db").string();
        o.game.seed = 7;
        o.reportPath = (dir / report).string();
        return o;
    }
    // The shipped park with every pad bought, on this test's save.
    void OpenThePark(const std::set<int>& except = {}) {
        // Goes into the save before RunSim opens it. Pads listed in except stay unbought; a test
        // that removes save.db has to call this again.
        game::test::OpenEveryPadInSave((dir / "save.db").string(), DefaultLevelsDir() + "/IdleBase.json", except);
    }
    // Parsing throws when the report is absent or empty, so tests assert the run's status before
    // they call this.
    json ReadReport(const std::string& name = "report.json") {
        std::ifstream in(dir / name);
        return json::parse(in);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a run
    // reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(SimCommandTest, FiveSecondRunStartsUpIntoThePark) {
    ASSERT_EQ(RunSim(Options(5)), 0);
    const json r = ReadReport();
    EXPECT_EQ(r["scene"], "IdleBase");
    // 5 s at 60 frames per second is 300 frames.
    EXPECT_EQ(r["frames"], 300);
    std::vector<std::string> texts;
    for (auto& e : r["log"]) texts.push_back(e["text"]);
    // The two messages are searched for in log order. Both iterators must be checked against end()
    // before they are compared, as a missing message would otherwise count as the latest one.
    const auto ready = std::find(texts.begin(), texts.end(), "TolvekVaro SDK is ready. Starting the game...");
    const auto started = std::find(texts.begin(), texts.end(), "Game is started");
    ASSERT_NE(ready, texts.end());
    ASSERT_NE(started, texts.end());
    EXPECT_LT(ready, started);
    for (const char* key : {"scene", "seconds", "frames", "log", "store", "texts", "objects", "checksum"})
        EXPECT_TRUE(r.contains(key)) << key;
}

// --away plays the time after the save's moment (a made-up one on a save without), then the
// play; the moment then follows the simulated clock, so the next --away goes on from there.
TEST_F(SimCommandTest, AwayPlaysTheTimeAfterTheSavedMomentAndTheNextRunFollowsOn) {
    OpenThePark();
    SimOptions o = Options(2);
    o.game.level = "IdleBase";
    o.awaySeconds = 30;
    ASSERT_EQ(RunSim(o), 0);
    const json away = ReadReport()["away"];
    EXPECT_DOUBLE_EQ(away["played"].get<double>(), 30);
    EXPECT_GT(away["moneyPaid"].get<long long>(), 0);
    // The run's total includes what was paid during the time away, and the 2 s of play may add to
    // it, hence at least and not equal.
    EXPECT_GE(ReadReport()["stats"]["moneyPaidIntoPiles"].get<long long>(), away["moneyPaid"].get<long long>());
    // Opens the save only for the length of the call. The store must be closed again before the
    // next RunSim, which refuses a save that is still held open.
    auto lastSeen = [&] {
        eng::Log log;
        eng::SqliteStore store((dir / "save.db").string(), log);
        return store.GetInt(kLastSeenKey, 0);
    };
    // The first run ends 30 s away plus 2 s played after the epoch, at +32. The second starts from
    // that stored moment and ends at +64; starting from the epoch again would give +32 twice.
    EXPECT_EQ(lastSeen(), kHeadlessEpoch + 30 + 2);
    ASSERT_EQ(RunSim(o), 0);
    EXPECT_EQ(lastSeen(), kHeadlessEpoch + 2 * (30 + 2));
}

TEST_F(SimCommandTest, SameLevelSeedAndInputGiveTheSameChecksum) {
    Write("input.json", R"([{"at": 0.5, "stick": [0.5, 0]}, {"at": 1.5, "stick": [0, 0]}])");
    SimOptions a = Options(3, "a.json");
    a.inputPath = (dir / "input.json").string();
    // Copied after the input path is set, so the two runs differ in nothing but the report they
    // write.
    SimOptions b = a;
    b.reportPath = (dir / "b.json").string();
    ASSERT_EQ(RunSim(a), 0);
    // The first run left its state in the save. Without this the second would start from there and
    // not from a new game.
    fs::remove(dir / "save.db");
    ASSERT_EQ(RunSim(b), 0);
    EXPECT_EQ(ReadReport("a.json")["checksum"], ReadReport("b.json")["checksum"]);
}

// Levels by name come from IDLEPARK_LEVELS when it is set, and --levels wins over it.
TEST_F(SimCommandTest, LevelsAreReadFromTheLevelsVariableUnlessTheLevelsOptionSaysOtherwise) {
    // Both folders hold a level of the same name whose scene is called after its folder, so the
    // scene in the report tells which of the two was read.
    for (const char* folder : {"from-variable", "from-option"}) {
        fs::create_directories(dir / folder);
        Write(std::string(folder) + "/Tiny.json",
              R"({"format": 1, "scene": ")" + std::string(folder) + R"(", "objects": [{"id": 1, "name": "Lamp"}]})");
    }
    ASSERT_EQ(::setenv("IDLEPARK_LEVELS", (dir / "from-variable").c_str(), 1), 0);
    SimOptions o = Options(0.1);
    o.game.level = "Tiny";
    // The status is kept and asserted only after unsetenv: a failing ASSERT here would leave the
    // test with the variable still set for the tests that follow in this process.
    const int byVariable = RunSim(o);
    // Read now because the second run writes to the same report.json.
    const json variableReport = ReadReport();
    // The variable is still set at this point, which is what shows that the option wins over it.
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
    // The message leads from the file name down to the exact JSON value, here the type of the
    // first component of the first object.
    EXPECT_NE(err.find("broken.json: /objects/0/components/0/type: unknown component type Nope"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "report.json"));
}

TEST_F(SimCommandTest, SomeoneElsesFileAtTheSavePathIsRefusedAndKept) {
    const std::string bytes = "this is not a database, but someone's bytes all the same";
    Write("save.db", bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(Options(1)), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is not an Idle Park save"), std::string::npos) << err;
    std::ifstream in(dir / "save.db");
    // Compares the whole content, so a single byte added, cut or changed by the refused run would
    // show.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    EXPECT_FALSE(fs::exists(dir / "report.json"));
}

TEST_F(SimCommandTest, DamagedSaveIsMovedAsideSaidOnStderrAndTheRunGoesOn) {
    // Our header and application id, then bytes SQLite cannot read as pages.
    std::string bytes(4096, '\xA5');
    // The length is given because the text holds a zero byte at index 15; without it the string
    // would end there. 16 bytes of header text and 4 of application id make 20.
    const std::string magic("SQLite format 3\0IPKS", 20);
    bytes.replace(0, 16, magic.substr(0, 16));
    // Byte 68 is where SQLite's file header keeps the application id. With it the file counts as a
    // damaged save of this game; without it, it would be a stranger's file, which is refused and
    // left in place.
    bytes.replace(68, 4, magic.substr(16));
    Write("save.db", bytes);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(RunSim(Options(1)), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("moved it aside"), std::string::npos) << err;
    int moved = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) ++moved;
    // Exactly one file with the prefix: the damaged save is kept under a new name, and the run
    // then goes on with a fresh save.db.
    EXPECT_EQ(moved, 1);
    bool logged = false;
    // Held in a variable because the loop walks a part of it; a temporary report would be gone
    // before the first entry was read.
    const json report = ReadReport();
    for (auto& e : report["log"])
        logged |= e["level"] == "error" && e["text"].get<std::string>().find("save.db.corrupt-") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(SimCommandTest, SaveInUseByAnotherGameExitsTwo) {
    eng::Log log;
    // Stays open until the end of the test, so the run meets a save that is already held.
    eng::SqliteStore holder(dir / "save.db", log);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(Options(1)), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is in use by another running game"), std::string::npos) << err;
}

TEST_F(SimCommandTest, ASaveOfANewerBuildIsRefusedKeptInPlaceAndExitsTwo) {
    {
        // The inner scope closes the store before the version is changed through a second
        // connection.
        eng::Log log;
        eng::SqliteStore save(dir / "save.db", log);
        save.SetInt("money", 18674);
    }
    // Changes the file through plain SQLite, past the store's own checks. ASSERT_EQ needs a
    // function returning void, and on failure it leaves only this lambda.
    const auto stamp = [&](const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "save.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // One above the version this build knows is the smallest step that makes the save look newer.
    stamp("PRAGMA user_version = " + std::to_string(eng::SqliteStore::kSchemaVersion + 1));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunSim(Options(1)), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("was written by a newer Idle Park; this build reads version " +
                       std::to_string(eng::SqliteStore::kSchemaVersion)),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "report.json"));
    // Unlike a damaged save, a newer one must not be moved aside: it is still good for the build
    // that wrote it.
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
    eng::Log log;
    // With the known version put back the store opens again, and the stored money shows that the
    // refused run left the data alone.
    stamp("PRAGMA user_version = " + std::to_string(eng::SqliteStore::kSchemaVersion));
    EXPECT_EQ(eng::SqliteStore(dir / "save.db", log).GetInt("money", 0), 18674);
}

TEST_F(SimCommandTest, InputStepsWalkThePlayerWhereTheySay) {
    // The park's cross path is object 202 at (0, 0, 4); the player starts at (0, 0, -6).
    Write("walk.json", R"([{"at": 0.5, "walkTo": 202}, {"at": 4, "stick": [1, 0]}, {"at": 5, "stick": [0, 0]}])");
    SimOptions o = Options(6);
    o.inputPath = (dir / "walk.json").string();
    OpenThePark();
    ASSERT_EQ(RunSim(o), 0);
    const json report = ReadReport();
    // Stays null when no object is called Player, which the assertion below reports before any
    // position is read.
    json player;
    for (auto& obj : report["objects"])
        if (obj["name"] == "Player") player = obj;
    ASSERT_FALSE(player.is_null());
    // Arrived within reach of the path, then a second of full stick to the right (4 units).
    EXPECT_NEAR(player["position"][0].get<double>(), 4.0, 0.1);
    // The stick pushes along x only, so z should still be that of the path. The wider tolerance
    // allows for the walk stopping within reach and not on the exact point.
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
    // Each comparison adds 0 or 1, so this counts the entries of that clip among whatever else
    // sounded.
    for (auto& a : r["audio"]) toggles += a["clip"] == "toggleSettings";
    EXPECT_EQ(toggles, 2);
    ASSERT_EQ(r["haptics"].size(), 2u);
    EXPECT_EQ(r["haptics"][0]["preset"], "MediumImpact");
    // The step is due at 1 s but can only take effect on a frame, so it may be off by one frame of
    // 1/60 s, plus a little for rounding.
    EXPECT_NEAR(r["haptics"][0]["t"].get<double>(), 1.0, 1.0 / 60 + 1e-9);
}

// A player who switched the music off never hears the tune, not even for the frame the park
// takes to load: it starts muted, and the report shows the mute both on the voice and on its bus.
TEST_F(SimCommandTest, WithTheMusicSwitchedOffTheTuneStartsSilentAndTheReportShowsTheMute) {
    struct Case {
        int music;
        bool audible;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE("stored music " + std::to_string(c.music));
        // The save of the previous case would otherwise carry over into this one.
        fs::remove(dir / "save.db");
        {
            eng::Log log;
            // The temporary store closes at the end of the statement, which frees the save for the
            // run below.
            eng::SqliteStore(dir / "save.db", log).SetInt("music", c.music);
        }
        ASSERT_EQ(RunSim(Options(1)), 0);
        const json r = ReadReport();
        // Points into r, which outlives it. One-shot sounds are passed over, as the tune is a
        // lasting voice.
        const json* tune = nullptr;
        for (const json& a : r["audio"])
            if (a["clip"] == "parkMusic" && !a["oneShot"].get<bool>()) tune = &a;
        ASSERT_NE(tune, nullptr) << "the tune never started";
        EXPECT_EQ((*tune)["gain"].get<double>() > 0, c.audible) << "at its start";
        EXPECT_EQ((*tune)["gainNow"].get<double>() > 0, c.audible) << "at the end";
        EXPECT_TRUE((*tune)["playing"].get<bool>());
        // The mute shows on the bus as -80, with 0 as the open level; the sounds' bus must stay at
        // full gain in both cases.
        EXPECT_EQ(r["mixers"]["MusicMixer"]["masterVolume"].get<double>(), c.audible ? 0.0 : -80.0);
        EXPECT_EQ(r["mixers"]["SoundsMixer"]["gain"].get<double>(), 1.0);
    }
}

TEST_F(SimCommandTest, InputStepsAreCheckedWithFileAndPath) {
    struct Case { std::string text; std::string message; };
    // Each message names the file, the JSON path and what was expected. The two huge ids would
    // become -1 and 0 if cut to 32 bits and could then pass for ordinary numbers, so they have to
    // be refused by range. 1e300 is a valid double and fails only on the -1..1 limit.
    const Case cases[] = {
        {R"([{"at": 1, "stick": [0, 2]}])", "in.json: /0/stick: expected [horizontal, vertical] in -1..1"},
        {R"([{"stick": [0, 1]}])", "in.json: /0/at: expected the step's time in seconds (>= 0)"},
        {R"([{"at": 1, "pointer": true, "walkTo": 3}])", "in.json: /0: expected exactly one of stick, pointer, walkTo or call"},
        {R"([{"at": 1, "call": {"object": 3, "component": "X"}}])", "in.json: /0/call/operation: expected a name"},
        {R"([{"at": 1, "stick": [1e300, 0]}])", "in.json: /0/stick: expected [horizontal, vertical] in -1..1"},
        {R"([{"at": 0, "pointer": true}, {"at": 1, "walkTo": 18446744073709551615}])",
         "in.json: /1/walkTo: expected an object id (a 32-bit integer)"},
        {R"([{"at": 1, "call": {"object": 4294967296, "component": "X", "operation": "Y"}}])",
         "in.json: /0/call/object: expected an object id (a 32-bit integer)"},
    };
    for (const auto& c : cases) {
        try {
            InputScript::Parse(json::parse(c.text), "in.json");
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases are still tried.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // What the parser itself refuses names the file too.
    Write("huge.json", R"([{"at": 1e999, "pointer": true}])");
    // Goes through Load because json::parse, called here as in the cases above, would itself throw
    // on 1e999 before the script code saw it. Column 9 is where the number begins.
    try {
        InputScript::Load((dir / "huge.json").string());
        ADD_FAILURE() << "accepted a time past the range of a double";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "huge.json").string() +
                                             ": /0/at: a number beyond the range of a double (1e999) at line 1, column 9"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(SimCommandTest, TheAutopilotPlaysTheSameRunForTheSameSeedAndTheReportCountsIt) {
    // The first visitors walk from the gate to the desk before anyone can be admitted; a larger
    // park with roads takes them a little longer than half a minute to fill the line.
    SimOptions a = Options(40, "a.json");
    a.autopilot = true;
    SimOptions b = a;
    b.reportPath = (dir / "b.json").string();
    OpenThePark();
    ASSERT_EQ(RunSim(a), 0);
    // The second run needs the same starting save, so the played one is removed and the pads are
    // bought afresh.
    fs::remove(dir / "save.db");
    OpenThePark();
    ASSERT_EQ(RunSim(b), 0);
    const json ra = ReadReport("a.json"), rb = ReadReport("b.json");
    EXPECT_EQ(ra["checksum"], rb["checksum"]);
    // Everything but the wall clock's speed repeats.
    json sa = ra["stats"], sb = rb["stats"];
    // Erased from the copies only; the report itself keeps the value for the checks further down.
    sa.erase("simulatedSecondsPerWallSecond");
    sb.erase("simulatedSecondsPerWallSecond");
    EXPECT_EQ(sa, sb);
    const json& s = ra["stats"];
    for (const char* key : {"admissions", "rides", "services", "rideBreakdowns", "serviceBreakdowns", "repairs", "moneyPaidIntoPiles",
                            "moneyCollected", "customersCreated", "customersRemovedAtExits", "customersAlive",
                            "simulatedSecondsPerWallSecond"})
        EXPECT_TRUE(s.contains(key)) << key;
    EXPECT_FALSE(s.contains("breakdowns")) << "a total of breakdowns that counts the rides only";
    long long serviceBreakdowns = 0;
    for (const auto& service : s["services"]) serviceBreakdowns += service["breakdowns"].get<long long>();
    // The total must equal the sum over the single services, so a service left out of either would
    // show.
    EXPECT_EQ(s["serviceBreakdowns"].get<long long>(), serviceBreakdowns);
    // Forty seconds at the desk admit several customers, each paying the desk's value.
    EXPECT_GE(s["admissions"].get<int>(), 5);
    // Each admission pays at least 5, and rides or services may add more: 6 admissions need 30 or
    // more in the piles.
    EXPECT_GE(s["moneyPaidIntoPiles"].get<int>(), 5 * s["admissions"].get<int>());
    // Nobody gets lost: whoever was created is either still in the park or was removed at an exit.
    EXPECT_EQ(s["customersCreated"].get<int>(), s["customersAlive"].get<int>() + s["customersRemovedAtExits"].get<int>());
    EXPECT_GT(s["simulatedSecondsPerWallSecond"].get<double>(), 0);
    // A run without the pilot admits nobody: the desk needs someone standing at it, unless
    // its host is hired.
    SimOptions idle = Options(10, "idle.json");
    fs::remove(dir / "save.db");
    // Leaves the host's pad unbought; a hired host would admit customers without the pilot.
    OpenThePark({kDeskHostPad});
    ASSERT_EQ(RunSim(idle), 0);
    EXPECT_EQ(ReadReport("idle.json")["stats"]["admissions"], 0);
}

// Runs the executable; returns its exit status and what it wrote to stderr.
std::pair<int, std::string> RunBinary(const fs::path& dir, const std::string& args) {
    // std::system hands back only a status, so stderr goes through a file, overwritten by each
    // call. The arguments reach the shell as they stand, and stdout is dropped.
    const fs::path err = dir / "stderr.txt";
    const int status = std::system((std::string(IDLEPARK_BINARY) + " " + args + " 2>" + err.string() + " >/dev/null").c_str());
    std::ifstream in(err);
    return {WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST_F(SimCommandTest, TheExecutableExitsWithStatusTwoOnABadLevelOrCommandLine) {
    Write("broken.json", "{ not json");
    fs::create_directories(dir / "a-folder");
    const std::string base = "sim --save " + (dir / "save.db").string();
    struct Case {
        std::string args;
        std::string says;
    };
    // Covers numbers that are negative, not finite, or too large for a double or for 64 bits, then
    // two report paths that cannot be written: one in a folder that does not exist and one that is
    // a folder itself.
    const std::vector<Case> cases = {
        {"--seconds -3", "expected a number of seconds from 0 to 1000000000"},
        {"--seconds nan", "expected a number of seconds"},
        {"--seconds inf", "expected a number of seconds"},
        {"--seconds 1e400", "expected a number of seconds"},
        {"--seconds 1 --seed -1", "expected a whole number from 0 to 18446744073709551615"},
        {"--seconds 1 --seed 99999999999999999999999", "expected a whole number from 0 to"},
        {"--seconds 1 --report " + (dir / "no-such-folder" / "r.json").string(), "cannot write"},
        {"--seconds 1 --report " + (dir / "a-folder").string(), "it is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto [status, err] = RunBinary(dir, base + " " + c.args);
        EXPECT_EQ(status, 2) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_LT(err.size(), 400u) << "a short message, not a wall of digits";
    }
    // Holds only while the options and the report path are checked before the save is opened,
    // since opening it would create the file.
    EXPECT_FALSE(fs::exists(dir / "save.db")) << "a refused command line must not touch the save";
    // The command line itself is fine here, so this refusal comes from reading the level.
    const auto [status, err] = RunBinary(dir, base + " --seconds 1 --level " + (dir / "broken.json").string());
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("not valid JSON"), std::string::npos) << err;
}

TEST_F(SimCommandTest, AReportThatCannotBeWrittenWholeFailsTheRun) {
    // This device opens like a normal file but fails each write as if the disk were full, so the
    // error appears only once the report is being written.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    const auto [status, err] = RunBinary(dir, "sim --seconds 0.5 --save " + (dir / "save.db").string() + " --report /dev/full");
    // Status 1 and not 2: the input was accepted and the run was played, but its result was lost.
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("could not be written whole"), std::string::npos) << err;
}

TEST_F(SimCommandTest, TheReportIsValidUtf8WhateverTheSaveHolds) {
    {
        eng::Log log;
        eng::SqliteStore edited(dir / "save.db", log);
        edited.SetInt("caf\xE9 \xFF", 3);  // Latin-1 bytes, as a hand-edited save might hold
    }
    ASSERT_EQ(RunSim(Options(0.5)), 0);
    std::ifstream in(dir / "report.json");
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // ValidUtf8 changes only bytes that are not valid UTF-8, so a text it returns unchanged was
    // valid throughout.
    EXPECT_EQ(ValidUtf8(text), text);
    const json report = json::parse(text);
    // A bad byte appears as a backslash, an x and two hex digits, so the key stays readable and
    // the two bad bytes stay distinct.
    EXPECT_EQ(report["store"]["caf\\xE9 \\xFF"], 3) << report["store"].dump();
    // Valid characters of two, three and four bytes must pass through untouched.
    EXPECT_EQ(ValidUtf8("ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA0"), "ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA0");
    EXPECT_EQ(ValidUtf8("\xC0\xAF \xED\xA0\x80"), "\\xC0\\xAF \\xED\\xA0\\x80");  // overlong, surrogate
}

}  // namespace
}  // namespace app

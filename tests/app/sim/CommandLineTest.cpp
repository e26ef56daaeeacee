// The executable as a new user meets it: misspellings, odd paths and environments, Ctrl-C.
// Every case runs the real program in a process of its own.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Runs the built executable as a child process and judges it by its exit status, its two output
// streams and the files it leaves in a folder made for the test. Most cases go through a fixture
// helper that builds a shell command, waits for it to end and hands back status, stdout and stderr
// together. The interrupt case spawns the program directly instead, because it needs the process
// id to signal while the run is still going.
extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// text search in the caller.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder name joins process id and test name, so cases running at once in separate processes
// do not share files.
class CommandLineTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("idlepark-cli-" + std::to_string(::getpid()) + "-" +
                                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        // Only tmp and home are made here. The data folder is left out on purpose: if it exists
        // after a run, the program created it.
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "home");
    }
    void TearDown() override { fs::remove_all(dir); }

    struct Run {
        // Stays -1 unless the process exited by itself, so it can match no expected exit code.
        int status = -1;
        std::string out;
        std::string err;
    };
    // `env` words go before the program (VAR=value, -u VAR); HOME, XDG_DATA_HOME, the cache
    // and TMPDIR point into the test's folder unless the words say otherwise, so no run
    // reaches the user's own save.
    Run Idlepark(const std::string& env, const std::string& args) {
        // Keyed by name, so a word such as TMPDIR=/x replaces the default instead of adding a
        // second assignment.
        std::map<std::string, std::string> vars = {{"HOME", (dir / "home").string()},
                                                   {"XDG_DATA_HOME", (dir / "data").string()},
                                                   {"XDG_CACHE_HOME", (dir / "cache").string()},
                                                   {"TMPDIR", (dir / "tmp").string()}};
        std::string unset;
        // Words are split on whitespace, so a value given in env cannot contain a space.
        std::istringstream words(env);
        for (std::string w; words >> w;) {
            if (w == "-u" && words >> w) {
                // The erase matters as much as the flag: env applies its assignments after -u, so
                // a default left in the map would set the variable again. For a name outside the
                // map, such as DISPLAY, the erase does nothing and -u clears the inherited value.
                vars.erase(w);
                unset += " -u " + w;
            } else if (const std::size_t eq = w.find('='); eq != std::string::npos) {
                // Splits at the first equals sign; later ones stay in the value.
                vars[w.substr(0, eq)] = w.substr(eq + 1);
            }
        }
        // The order is fixed by env: options first, then assignments, then the program with its
        // arguments.
        std::string command = "env" + unset;
        for (const auto& [name, value] : vars) command += " " + name + "=" + value;
        command += std::string(" ") + IDLEPARK_BINARY + " " + args + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked before it
        // can be compared with 2 or 0.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir / "out.txt"), ReadFile(dir / "err.txt")};
    }
    // Takes the first match in stdout. The fallback is not hexadecimal, so it cannot be mistaken
    // for a real checksum, but two runs that print none compare equal; callers must rule that out
    // separately.
    std::string Checksum(const Run& r) {
        std::smatch m;
        return std::regex_search(r.out, m, std::regex("checksum ([0-9a-f]+)")) ? m[1].str() : std::string("(none)");
    }
};

TEST_F(CommandLineTest, EveryMistakeIsNamedWithWhatWouldHaveBeenRight) {
    fs::create_directories(dir / "a-folder");
    std::ofstream(dir / "a-file") << "x";
    const std::string folder = (dir / "a-folder").string();
    const std::string file = (dir / "a-file").string();
    // Never created, so a TMPDIR set to it names a missing folder.
    const std::string noTmp = (dir / "no-such-tmp").string();
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    struct Case {
        std::string env;
        std::string args;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    // A name with its trailing comma, as in "IdleBase, ", matches where the message lists several
    // levels, not where it mentions that one alone.
    const std::vector<Case> cases = {
        {"", "simm --seconds 1", {"unknown command \"simm\"", "sim, play, balance, level"}, {"A subcommand is required"}},
        {"", "level roadz", {"unknown command \"roadz\" for idlepark level", "roads"}, {"A subcommand is required"}},
        {"", "sim --seconds 1 --level IdleBsae", {"no level IdleBsae", "IdleBase, ", "Startup"}, {"/:"}},
        {"", "balance --seeds 1 --minutes 1 --out " + folder + " --level IdleBsae", {"no level IdleBsae", "IdleBase, "}, {"/:"}},
        {"", "sim --seconds 1 --save " + folder, {folder + " is a folder, not a file"}, {"SQLite"}},
        {"", "balance --seeds 1 --minutes 1 --out " + file, {file + " is a file, not a folder"}, {}},
        {"TMPDIR=" + noTmp, "sim --seconds 1", {"cannot make a temporary folder in " + noTmp + " (TMPDIR)"}, {}},
        {"TMPDIR=" + noTmp, "balance --seeds 1 --minutes 1 --out " + folder, {"temporary folder in " + noTmp + " (TMPDIR)"}, {}},
        {"-u HOME -u XDG_DATA_HOME", "play --level RenderTest", {"neither HOME nor XDG_DATA_HOME is set", "--save"}, {}},
        // What was typed comes before what the machine lacks: no word of screens or sound.
        {noDisplay, "play --level IdleBsae", {"no level IdleBsae", "IdleBase, "}, {"display", "sound"}},
        {noDisplay, "play --save " + folder, {"is a folder, not a file"}, {"display", "SQLite"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + " idlepark " + c.args);
        const Run r = Idlepark(c.env, c.args);
        // These checks are expectations rather than assertions, so one failing case does not hide
        // the rest of the table.
        EXPECT_EQ(r.status, 2) << r.err;
        for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << "missing \"" << s << "\" in:\n" << r.err;
        for (const std::string& s : c.never) EXPECT_EQ(r.err.find(s), std::string::npos) << "\"" << s << "\" in:\n" << r.err;
    }
    // Checked after the loop because the cases share one folder: a save made by any of them under
    // the default XDG_DATA_HOME would still be here.
    EXPECT_FALSE(fs::exists(dir / "data")) << "a refused command line made a save";
    EXPECT_TRUE(fs::is_empty(dir / "a-folder"));
}

// The README's example, run twice as written: the same checksum, and the player's own save
// never made or touched, since each run plays a new park of its own.
TEST_F(CommandLineTest, TheReadmeSimExampleRepeatsAndLeavesThePlayersSaveAlone) {
    const std::string readme = ReadFile(fs::path(IDLEPARK_SOURCE_DIR) / "README.md");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(readme, m, std::regex("build/release/app/idlepark (sim [^\\n]*)"))) << "no sim example in the README";
    // Sends the example's report into the test folder; as written it would land in the working
    // directory.
    const std::string args = std::regex_replace(m[1].str(), std::regex("report\\.json"), (dir / "report.json").string());
    const Run a = Idlepark("", args);
    const Run b = Idlepark("", args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(Checksum(a), Checksum(b));
    // Guards the comparison above, which would also pass if neither run printed a checksum.
    EXPECT_NE(Checksum(a), "(none)") << a.out;
    EXPECT_FALSE(fs::exists(dir / "data" / "idlepark")) << "the run made a save under XDG_DATA_HOME";
    EXPECT_FALSE(fs::exists(dir / "home" / ".local")) << "the run made a save under HOME";
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the run's own save was left behind";
    // With a save of its own, a second run goes on from the first.
    const std::string kept = args + " --save " + (dir / "kept.db").string();
    const Run c = Idlepark("", kept);
    const Run d = Idlepark("", kept);
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(d.status, 0) << d.err;
    // kept.db does not exist before this run, so it must start the same park as the runs without
    // --save. The next run finds the file and must end elsewhere.
    EXPECT_EQ(Checksum(c), Checksum(a));
    EXPECT_NE(Checksum(d), Checksum(c)) << "the second run on the kept save started the park again";
}

// Ctrl-C in the middle of a long run: the frame finishes, the report says how far the run got
// and that it was cut short, stderr says so too, and the status is the shell's 130.
TEST_F(CommandLineTest, CtrlCOnSimWritesTheReportOfWhatRanAndExits130) {
    const fs::path report = dir / "report.json";
    const fs::path samples = dir / "samples.txt";
    const std::string err = (dir / "err.txt").string();
    // At 60 frames a simulated second this asks for 6,000,000 frames, leaving the signal plenty of
    // run to land in.
    std::vector<std::string> args = {IDLEPARK_BINARY, "sim", "--seconds", "100000", "--seed", "3", "--save", (dir / "save.db").string(),
                                     "--report", report.string(), "--samples", samples.string()};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // closing null ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // A second sample line is a simulated minute: the park is running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reopens the file at each poll and counts lines that are neither empty nor comments. Before
    // the child has created it the count is 0, so polling can start at once.
    auto lines = [&samples] {
        std::ifstream in(samples);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += !line.empty() && line[0] != '#';
        return n;
    };
    while (lines() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Sent even when the wait ran out, so the child is not left running; a run that got too short
    // a way then fails the 60-second check below.
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Tells a program that caught the signal and exited from one killed by it. A shell would show
    // 130, which is 128 + 2, for both.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadFile(err);
    EXPECT_NE(ReadFile(err).find("interrupted after"), std::string::npos) << ReadFile(err);

    ASSERT_TRUE(fs::exists(report)) << "no report of what ran";
    std::ifstream in(report);
    const json r = json::parse(in);
    ASSERT_TRUE(r.contains("interrupted")) << "the report does not say it was cut short";
    const double at = r["interrupted"]["at"].get<double>();
    EXPECT_EQ(r["interrupted"]["asked"].get<double>(), 100000.0);
    EXPECT_GE(at, 60.0);
    EXPECT_LT(at, 100000.0);
    EXPECT_DOUBLE_EQ(r["seconds"].get<double>(), at);
    // Ties the frame count to the reported time: stopping at 75.5 s must give 4530 frames.
    // Rounding absorbs the floating-point error in the product.
    EXPECT_EQ(r["frames"].get<double>(), std::round(at * 60));
    EXPECT_EQ(r["scene"], "IdleBase");
}

}  // namespace
}  // namespace app

// The balance command as a designer runs it: the executable, its child runs, its files.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run of the command leaves behind. The status stays -1 until a run fills it, which no
// exit code can be, so an unfilled Result cannot pass for success.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison in the test and not as an exception.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own folder, with `tmp` inside it handed to the command as TMPDIR. Output
// files go beside `tmp`, not in it, so TempIsEmpty sees only what the command itself put there.
class BalanceCommandTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test's name together keep tests apart when several test processes
        // run at once.
        dir = fs::temp_directory_path() / ("idlepark-balance-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a killed run may already have this
        // name. It goes first, or its old files would be taken for this test's output.
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The command's own temporary folder goes under `dir`, so a test can see it left nothing.
    bool TempIsEmpty() const { return fs::is_empty(dir / "tmp"); }

    // Runs the command through the shell and waits for it to end. `args` is pasted in unquoted, so
    // the shell splits it at spaces: options can be written as one string, but a path with a space
    // in it would fall apart.
    Result Balance(const std::string& args) {
        const std::string command = "TMPDIR=" + (dir / "tmp").string() + " " + std::string(IDLEPARK_BINARY) + " balance " + args + " >" + (dir / "stdout.txt").string() +
                                    " 2>" + (dir / "stderr.txt").string();
        // std::system gives back a wait status, not the exit code: on Linux an exit with 2 arrives
        // as 512. WEXITSTATUS below takes the code out of it.
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadAll(dir / "stdout.txt"), ReadAll(dir / "stderr.txt")};
    }
};

TEST_F(BalanceCommandTest, BadArgumentsExitTwoWithTheReasonBeforeAnythingRuns) {
    std::ofstream(dir / "a-file") << "x";
    const std::string out = " --out " + (dir / "out").string();
    struct Case {
        std::string args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"--seeds 0 --minutes 2" + out, "--seeds: Value 0 not in range 1 to 10000"},
        {"--seeds -3 --minutes 2" + out, "--seeds"},
        {"--seeds many --minutes 2" + out, "--seeds"},
        {"--seeds 100000 --minutes 2" + out, "not in range"},
        {"--seeds 2 --minutes 0" + out, "--minutes: Value 0 not in range 1 to 10080"},
        {"--seeds 2 --minutes 99999999" + out, "--minutes"},
        {"--seeds 2 --minutes 2 --jobs 0" + out, "--jobs: Value 0 not in range"},
        {"--seeds 2 --minutes 2", "--out is required"},
        {"--seeds 2 --minutes 2 --level NoSuchPark" + out, "--level: no level NoSuchPark"},
        {"--seeds 2 --minutes 2 --out " + (dir / "a-file").string(), "a-file is a file, not a folder"},
        {"--seeds 2 --minutes 2 --out " + (dir / "a-file" / "below").string(), "--out: cannot make the folder"},
        {"--seeds 2 --minutes 2 --out " + (dir / "a-file" / "below").string(), "below: Not a directory"},
        {"--seeds 2 --minutes 2 --out /proc/idlepark-balance", "--out: cannot make the folder /proc/idlepark-balance: "},
        {"--seeds 2 --minutes 2 --sessions 1 --away-hours 2" + out, "--sessions: expected a number of sessions from 2"},
        {"--seeds 2 --minutes 2 --sessions 3" + out, "--sessions and --away-hours go together"},
        {"--seeds 2 --minutes 2 --away-hours 2" + out, "requires --sessions"},
        {"--seeds 2 --minutes 2 --sessions 3 --away-hours 100000" + out, "--away-hours: expected hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Balance(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "balance.csv"));
    EXPECT_TRUE(TempIsEmpty()) << "no run may have started";
}

TEST_F(BalanceCommandTest, ARunThatFailsNamesItsSeedAndTheCommandFails) {
    // A level file that exists but is not a level: every run stops at start-up.
    std::ofstream(dir / "Broken.json") << "{ not json";
    const Result r = Balance("--seeds 2 --minutes 1 --jobs 2 --level " + (dir / "Broken.json").string() + " --out " +
                             (dir / "out").string());
    // A failed run gives 1, where bad arguments give 2. The 2 in the messages below is the exit
    // status of the child run, not of the command.
    EXPECT_EQ(r.status, 1) << r.err;
    // Both seeds must be named: the first failure may not hide the second.
    for (const char* seed : {"seed 1 failed: exit status 2", "seed 2 failed: exit status 2"})
        EXPECT_NE(r.err.find(seed), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not valid JSON"), std::string::npos) << "the run's own reason is passed on: " << r.err;
    // The summary is still printed when nothing succeeded, and counts the seeds that did.
    EXPECT_NE(r.out.find("0 of 2 seeds ran"), std::string::npos) << r.out;
    EXPECT_TRUE(TempIsEmpty()) << "the runs' saves are removed";
}

// Reads the CSV into rows of named fields, checking the header and that every row has its columns.
std::vector<std::map<std::string, std::string>> ReadCsv(const fs::path& file,
                                                        const std::string& header = "seed,minute,measure,name,id,value") {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, header);
    std::vector<std::string> columns;
    {
        std::stringstream h(header);
        for (std::string c; std::getline(h, c, ',');) columns.push_back(c);
    }
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
        if (!line.empty() && line.back() == ',') fields.push_back("");
        EXPECT_EQ(fields.size(), columns.size()) << line;
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) row[columns[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

// Well-formed XML as the SVG writer makes it: every element closed in order, attribute values
// quoted, text free of a bare '<' or '&'. Returns the element names in document order.
std::vector<std::string> SvgElements(const std::string& text) {
    // `open` is the stack of elements not yet closed; `all` only grows, and is the result.
    std::vector<std::string> open, all;
    std::size_t i = 0;
    // Each pass takes one tag and the text after it, up to the next '<'.
    while ((i = text.find('<', i)) != std::string::npos) {
        // The first '>' ends the tag, so this counts on attribute values having theirs escaped.
        const std::size_t end = text.find('>', i);
        EXPECT_NE(end, std::string::npos) << "unclosed tag at " << i;
        if (end == std::string::npos) break;
        std::string tag = text.substr(i + 1, end - i - 1);
        const std::size_t next = text.find('<', end);
        const std::string body = text.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
        for (std::size_t amp = body.find('&'); amp != std::string::npos; amp = body.find('&', amp + 1))
            EXPECT_NE(body.find(';', amp), std::string::npos) << "bare & in " << body;
        if (tag[0] == '/') {
            EXPECT_FALSE(open.empty()) << "closing " << tag;
            if (!open.empty()) {
                // The last element opened has to be the first one closed: "<g><text></g>" fails
                // here, with "text" on top of the stack.
                EXPECT_EQ(open.back(), tag.substr(1));
                open.pop_back();
            }
        } else {
            // Only a '/' at the end marks an element without a closing tag. An XML declaration
            // ends in '?', so it would be pushed and reported as left open.
            const bool selfClosing = tag.back() == '/';
            const std::string name = tag.substr(0, tag.find_first_of(" /"));
            EXPECT_EQ(std::count(tag.begin(), tag.end(), '"') % 2, 0) << "unquoted attribute in " << tag;
            all.push_back(name);
            if (!selfClosing) open.push_back(name);
        }
        i = end;
    }
    EXPECT_TRUE(open.empty()) << "left open: " << (open.empty() ? "" : open.back());
    return all;
}

TEST_F(BalanceCommandTest, TwoSeedsOnTheUnlockLevelWriteATableAChartAndASummary) {
    constexpr int kMinutes = 3;
    const Result r = Balance("--seeds 2 --minutes " + std::to_string(kMinutes) + " --jobs 2 --level UnlockTest --out " +
                             (dir / "out").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TempIsEmpty()) << "the runs' saves are removed";
    for (const char* progress : {"seed 1 done", "seed 2 done", "2 of 2 done"})
        EXPECT_NE(r.err.find(progress), std::string::npos) << r.err;

    // Per seed: every minute from 0 to the end has a wallet and an income, every pad a row.
    const auto rows = ReadCsv(dir / "out" / "balance.csv");
    std::map<std::string, std::set<int>> walletMinutes;
    std::map<std::string, long long> income;
    std::map<std::string, std::set<std::string>> pads, opened;
    for (const auto& row : rows) {
        if (row.at("measure") == "wallet") {
            walletMinutes[row.at("seed")].insert(std::stoi(row.at("minute")));
            EXPECT_GE(std::stoll(row.at("value")), 0);
        }
        if (row.at("measure") == "income") income[row.at("seed")] += std::stoll(row.at("value"));
        if (row.at("measure") == "padOpened") {
            pads[row.at("seed")].insert(row.at("name"));
            if (!row.at("minute").empty()) {
                EXPECT_LE(std::stod(row.at("minute")), kMinutes) << row.at("name");
                opened[row.at("seed")].insert(row.at("name"));
            }
        }
    }
    const std::set<int> everyMinute = {0, 1, 2, 3};
    for (const char* seed : {"1", "2"}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(walletMinutes[seed], everyMinute);
        EXPECT_GT(income[seed], 0) << "the desk and the carousel earn in three minutes";
        EXPECT_EQ(pads[seed].size(), 9u);
        EXPECT_TRUE(pads[seed].count("CarouselPad"));
        // Nine pads of 30 on a wallet of 1000: the pilot buys them all in the first minutes.
        EXPECT_EQ(opened[seed], pads[seed]);
    }

    const std::vector<std::string> elements = SvgElements(ReadAll(dir / "out" / "balance.svg"));
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front(), "svg");
    EXPECT_EQ(std::count(elements.begin(), elements.end(), "polyline"), 2) << "one wallet line per seed";

    for (const char* said : {"Balance of UnlockTest: 2 of 2 seeds", "Longest wait with nothing affordable",
                             "CarouselPad (3000)", "CarouselMoneyPile (770)", "Every pad opened for every seed.",
                             // UnlockTest has one pad of each kind: every answer a pad gives is shown.
                             "earning place", "seat", "helper"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
}

// The returning player: each seed's sessions on its own save, the later ones after time away.
TEST_F(BalanceCommandTest, TheReturningPlayerPlaysEachSeedsSessionsWithTimeAwayBetween) {
    // 0.01 h: 36 s away, short enough for a quick test, long enough for the desk to earn.
    const Result r = Balance("--seeds 2 --minutes 1 --jobs 2 --sessions 2 --away-hours 0.01 --level UnlockTest --out " +
                             (dir / "out").string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(TempIsEmpty()) << "the runs' saves are removed";
    const auto rows = ReadCsv(dir / "out" / "returning.csv", "seed,session,awayPlayedSeconds,awayVisitors,awayPaid,playPaid");
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("seed") + "/" + row.at("session"));
        const bool first = row.at("session") == "1";
        EXPECT_EQ(std::stod(row.at("awayPlayedSeconds")), first ? 0 : 36);
        EXPECT_GT(std::stoll(row.at("playPaid")), 0);
        // The unlock level sells no host for its desk: with nobody at the desk nobody is let in
        // while the player is away, which is the honest answer.
        EXPECT_EQ(std::stoll(row.at("awayVisitors")), 0);
    }
    EXPECT_NE(r.out.find("returning player on UnlockTest: 2 seeds, 2 sessions of 1 min"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("an hour away pays"), std::string::npos) << r.out;
}

// Ctrl-C in the middle: the runs stop, their saves go, and no half-made table is left behind.
TEST_F(BalanceCommandTest, AnInterruptStopsTheRunsAndRemovesTheirSaves) {
    // `exec` puts the command in the shell's place under the same process id. Without it the
    // SIGINT below could reach only the shell. Ten hours of play per seed keep the runs busy until
    // the signal comes.
    const std::string command = "TMPDIR=" + (dir / "tmp").string() + " exec " + std::string(IDLEPARK_BINARY) +
                                " balance --seeds 3 --minutes 600 --jobs 3 --level UnlockTest --out " + (dir / "out").string() +
                                " >/dev/null 2>" + (dir / "stderr.txt").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // If the shell cannot be started, _exit ends the child at once. Returning would let a second
    // copy of the test program carry on and remove the folder under the parent.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until the runs have made their saves: the command is past its checks and busy.
    for (int i = 0; i < 200 && fs::is_empty(dir / "tmp"); ++i) ::usleep(50 * 1000);
    ::usleep(500 * 1000);
    // The wait above gives the runs up to 200 x 50 ms = 10 s to write something, and half a second
    // more to get going.
    ASSERT_FALSE(TempIsEmpty()) << "the runs never started";
    ::kill(pid, SIGINT);
    int status = 0;
    // Returns only when the command has ended, so the checks below see its final state and not a
    // clean-up in progress.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The command must catch the signal and exit by itself; being killed by it would make this
    // false. 130 is the shell's usual code for an interrupt, 128 + 2.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadAll(dir / "stderr.txt");
    EXPECT_NE(ReadAll(dir / "stderr.txt").find("interrupted"), std::string::npos);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_FALSE(fs::exists(dir / "out" / "balance.csv"));
}

}  // namespace

/*
 * Runs the same simulated play once per seed, each seed in a child process of its own, and turns
 * the results into a CSV, an SVG and a printed summary. RunBalance checks the options first, then
 * keeps a limited number of children going and polls them until all have ended or an interrupt
 * arrives. Parent and child share no memory: a child leaves a timeline and a log in a temporary
 * folder, and the parent reads them from there. A failed seed is noted and the others still count,
 * whereas an interrupt or a failed start ends the whole batch without output.
 */
#include "app/balance/BalanceCommand.h"

#include "app/GameSetup.h"
#include "app/Interrupt.h"
#include "app/TempFolder.h"
#include "app/balance/BalanceOutput.h"
#include "app/balance/ReturningProfile.h"
#include "app/balance/SeedRun.h"
#include "app/balance/SimChild.h"
#include "engine/level/LevelLoader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// [Units: s] How often a line says how far the runs have come, when nothing finished.
constexpr double kProgressEvery = 15;

// One running seed. An entry joins the list only with the pid that Spawn returned, because kill()
// with the default -1 would signal every process the user may signal.
struct Child {
    int seed = 0;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

// The seed number in each name keeps runs that share the folder apart: seed 3 gets seed-3.db,
// seed-3.timeline and seed-3.log.
fs::path SavePath(const fs::path& dir, int seed) { return dir / ("seed-" + std::to_string(seed) + ".db"); }
fs::path TimelinePath(const fs::path& dir, int seed) { return dir / ("seed-" + std::to_string(seed) + ".timeline"); }
fs::path LogPath(const fs::path& dir, int seed) { return dir / ("seed-" + std::to_string(seed) + ".log"); }

}  // namespace

// An explicit path wins; otherwise the link Linux keeps to the running executable is resolved, so
// the children run the same program whatever the working directory or PATH. Throws when that link
// cannot be read.
std::string TheBinary(const BalanceOptions& options) {
    if (!options.binary.empty()) return options.binary;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find this program's own file to run the seeds: " + ec.message());
    return self.string();
}

namespace {

// One `sim` run of the seed, its output to its log.
pid_t Spawn(const std::string& binary, const BalanceOptions& options, const fs::path& dir, int seed) {
    // The simulator counts in seconds, so 30 minutes become `--seconds 1800`.
    std::vector<std::string> args = {binary,     "sim",
                                     "--level",  options.level,
                                     "--save",   SavePath(dir, seed).string(),
                                     "--seed",   std::to_string(seed),
                                     "--seconds", std::to_string(options.minutes * 60),
                                     "--autopilot",
                                     "--timeline", TimelinePath(dir, seed).string()};
    // Passed on only when given; otherwise the child gets no `--levels` argument at all.
    if (!options.levelsDir.empty()) args.insert(args.end(), {"--levels", options.levelsDir});
    return SpawnSim(binary, std::move(args), LogPath(dir, seed));
}

// The last minute a run's timeline has reached, read from its last summary record.
int MinuteReached(const fs::path& timeline) {
    std::ifstream in(timeline);
    int minute = 0;
    // Each match overwrites the one before, so the last one stands. The 9 is the length of
    // `"minute":` with its quotes and colon, which puts atoi right at the number. A timeline that
    // does not exist yet, or holds no such record, gives minute 0.
    for (std::string line; std::getline(in, line);)
        if (const std::size_t at = line.find("\"minute\":"); at != std::string::npos) minute = std::atoi(line.c_str() + at + 9);
    return minute;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Fixed1(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

void WriteFile(const fs::path& path, const std::function<void(std::ostream&)>& write) {
    std::ofstream out(path);
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
    write(out);
    // Closed before the second test because buffered text may reach the disk only here, so a full
    // disk can show up this late.
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": could not be written whole");
}

}  // namespace

// Returns the first problem found, or an empty string when there is none. The number checks come
// before the folder checks, so a bad number leaves the disk untouched; a good set of options
// leaves the output folder created.
std::string CheckBalanceOptions(const BalanceOptions& options) {
    if (options.seeds < 1 || options.seeds > kMaxSeeds)
        return "--seeds: expected a number of seeds from 1 to " + std::to_string(kMaxSeeds);
    if (options.minutes < 1 || options.minutes > kMaxMinutes)
        return "--minutes: expected a number of minutes from 1 to " + std::to_string(kMaxMinutes);
    if (options.jobs < 0 || options.jobs > kMaxJobs)
        return "--jobs: expected a number of runs at once from 1 to " + std::to_string(kMaxJobs);
    if (options.sessions != 0 && (options.sessions < 2 || options.sessions > kMaxSessions))
        return "--sessions: expected a number of sessions from 2 to " + std::to_string(kMaxSessions);
    // True when just one of the two is set: 3 sessions with 0 hours is refused, and so is 0
    // sessions with 8 hours.
    if ((options.sessions != 0) != (options.awayHours > 0))
        return "--sessions and --away-hours go together: play N minutes, away M hours, repeat";
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(options.awayHours >= 0 && options.awayHours <= kMaxAwayHours))
        return "--away-hours: expected hours from 0 to " + std::to_string(static_cast<int>(kMaxAwayHours));
    const std::string levelsDir = options.levelsDir.empty() ? DefaultLevelsDir() : options.levelsDir;
    if (const std::string problem = CheckLevelName(levelsDir, options.level); !problem.empty()) return problem;
    std::error_code ec;
    if (options.outDir.empty()) return "--out: expected a folder";
    if (fs::exists(options.outDir, ec) && !fs::is_directory(options.outDir, ec))
        return "--out: " + options.outDir + " is a file, not a folder";
    fs::create_directories(options.outDir, ec);
    if (!fs::is_directory(options.outDir, ec))
        return "--out: cannot make the folder " + options.outDir + (ec ? ": " + ec.message() : std::string());
    // Writing a file is the only sure test: permissions, a read-only mount, a full quota.
    const fs::path probe = fs::path(options.outDir) / ".idlepark-balance-probe";
    {
        std::ofstream out(probe);
        if (!out) return "--out: cannot write in " + options.outDir + ": " + std::strerror(errno);
    }
    fs::remove(probe, ec);
    return {};
}

// Returns 0 when every seed succeeded, 1 when a seed, a start or the writing failed, 2 for bad
// options or no temporary folder, and kInterruptedStatus after an interrupt.
int RunBalance(const BalanceOptions& options) {
    if (const std::string problem = CheckBalanceOptions(options); !problem.empty()) {
        std::cerr << "idlepark: " << problem << "\n";
        return 2;
    }
    if (options.sessions > 0) return RunReturningProfile(options);
    // Never more runs at once than seeds: 2 seeds with 16 jobs give 2. With jobs at 0 the core
    // count decides, and the max covers hardware_concurrency() returning 0 when it cannot tell.
    const int jobs = std::min(options.seeds, options.jobs > 0 ? options.jobs
                                                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    const std::string binary = TheBinary(options);
    const auto start = std::chrono::steady_clock::now();

    InterruptGuard interruptGuard(true);
    // Optional so that the constructor can fail inside the try while the folder itself lives until
    // the function returns.
    std::optional<TempFolder> temp;
    try {
        temp.emplace("idlepark-balance");
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }
    std::vector<Child> running;
    std::map<int, std::string> failures;  // seed → how it ended and its last words
    int nextSeed = 1;
    int done = 0;
    auto lastProgress = start;
    std::cerr << "balance: " << options.seeds << " seeds of " << options.minutes << " simulated minutes on " << options.level
              << ", " << jobs << " at a time\n";
    // Ends every run still going and waits for it, so no run outlives its save's folder.
    auto stopAll = [&running] {
        // All are signalled before the first wait, so they shut down side by side rather than one
        // after another.
        for (const Child& c : running) ::kill(c.pid, SIGTERM);
        for (const Child& c : running) ::waitpid(c.pid, nullptr, 0);
        running.clear();
    };
    while ((nextSeed <= options.seeds || !running.empty()) && !InterruptGuard::interrupted()) {
        while (nextSeed <= options.seeds && static_cast<int>(running.size()) < jobs) {
            try {
                running.push_back({nextSeed, Spawn(binary, options, temp->path(), nextSeed), std::chrono::steady_clock::now()});
            } catch (const std::exception& e) {
                stopAll();
                std::cerr << "idlepark: seed " << nextSeed << ": " << e.what() << "\n";
                return 1;
            }
            ++nextSeed;
        }
        std::this_thread::sleep_for(kChildPollEvery);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            // WNOHANG returns 0 at once for a child still running, so one slow seed does not hold
            // up noticing the others.
            const pid_t got = ::waitpid(it->pid, &status, WNOHANG);
            if (got == 0 || (got < 0 && errno == EINTR)) {
                ++it;
                continue;
            }
            ++done;
            // The pid is compared first because a failed waitpid leaves status at 0, which would
            // read as a normal exit with code 0.
            const bool ok = got == it->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!ok) failures[it->seed] = (got < 0 ? std::string("lost: ") + std::strerror(errno) : HowItEnded(status)) + "\n" +
                                          LastLines(LogPath(temp->path(), it->seed), kChildFailureLines);
            std::cerr << "balance: seed " << it->seed << (ok ? " done" : " FAILED") << " in " << Fixed1(Seconds(now - it->started))
                      << " s (" << done << " of " << options.seeds << " done, " << running.size() - 1 << " running)\n";
            lastProgress = now;
            it = running.erase(it);
        }
        // A finished seed also resets lastProgress, so this line appears only after a stretch
        // without other news.
        if (Seconds(now - lastProgress) >= kProgressEvery && !running.empty()) {
            lastProgress = now;
            std::cerr << "balance: " << done << " of " << options.seeds << " done; running:";
            for (const Child& c : running)
                std::cerr << " seed " << c.seed << " at minute " << MinuteReached(TimelinePath(temp->path(), c.seed)) << ",";
            std::cerr << " of " << options.minutes << "\n";
        }
    }
    // Tested again after the loop, so an interrupt that arrives as the last seed ends still
    // discards the results.
    if (InterruptGuard::interrupted()) {
        stopAll();
        std::cerr << "balance: interrupted; " << done << " of " << options.seeds << " seeds had finished, nothing written\n";
        return kInterruptedStatus;
    }

    std::vector<SeedRun> runs;
    // Goes by seed number, not by order of finishing, so the runs are listed the same way however
    // the children were scheduled.
    for (int seed = 1; seed <= options.seeds; ++seed) {
        if (failures.count(seed)) continue;
        try {
            runs.push_back(ReadTimeline(TimelinePath(temp->path(), seed).string(), static_cast<std::uint64_t>(seed)));
        } catch (const std::exception& e) {
            failures[seed] = std::string("its timeline could not be read: ") + e.what() + "\n";
        }
    }
    try {
        const fs::path out(options.outDir);
        WriteFile(out / "balance.csv", [&](std::ostream& o) { WriteBalanceCsv(o, runs); });
        WriteFile(out / "balance.svg", [&](std::ostream& o) { WriteBalanceSvg(o, runs, options.minutes); });
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 1;
    }
    WriteBalanceSummary(std::cout, runs, options.seeds, options.minutes, options.level);
    std::cout.flush();
    std::cerr << "balance: " << options.seeds << " seeds in " << Fixed1(Seconds(std::chrono::steady_clock::now() - start))
              << " s wall; wrote " << (fs::path(options.outDir) / "balance.csv").string() << " and balance.svg\n";
    for (const auto& [seed, why] : failures) std::cerr << "idlepark: seed " << seed << " failed: " << why;
    return failures.empty() ? 0 : 1;
}

}  // namespace app

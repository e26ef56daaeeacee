/*
 * Simulates a player who comes back: every seed is a chain of sim child processes sharing one
 * save, with time away before each session but the first. RunReturningProfile drives this from one
 * loop that starts children up to the job limit, polls for those that ended, and queues a seed's
 * next session only after the previous one succeeded. Afterwards ReadReturningSession turns each
 * report into a row, and the two writers put the rows into returning.csv and a table on stdout.
 * Seeds with a failure are left out of both.
 */
#include "app/balance/ReturningProfile.h"

#include "app/Interrupt.h"
#include "app/TempFolder.h"
#include "app/away/TimeAway.h"
#include "app/balance/SimChild.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace app {

namespace fs = std::filesystem;

namespace {
constexpr double kSecondsPerHour = 3600;

struct Job {
    int seed = 0;
    int session = 0;
};

struct Running {
    Job job;
    pid_t pid = -1;
};

// The session is part of the name so that a later session does not overwrite an earlier one's
// report, which is read only after all children have ended.
std::string Name(const Job& j, const char* ext) {
    return "seed-" + std::to_string(j.seed) + "-session-" + std::to_string(j.session) + ext;
}

// The save is named by the seed alone, which is how session 2 goes on from where session 1
// stopped. Two children of one seed must therefore not run at once. An away time of 1.5 h is
// passed as 5400 seconds.
pid_t Spawn(const std::string& binary, const BalanceOptions& options, const fs::path& dir, const Job& job) {
    std::vector<std::string> args = {binary,    "sim",
                                     "--level", options.level,
                                     "--save",  (dir / ("seed-" + std::to_string(job.seed) + ".db")).string(),
                                     "--seed",  std::to_string(job.seed),
                                     "--seconds", std::to_string(options.minutes * 60),
                                     "--autopilot",
                                     "--report", (dir / Name(job, ".json")).string()};
    if (job.session > 1) args.insert(args.end(), {"--away", std::to_string(std::llround(options.awayHours * kSecondsPerHour))});
    if (!options.levelsDir.empty()) args.insert(args.end(), {"--levels", options.levelsDir});
    return SpawnSim(binary, std::move(args), dir / Name(job, ".log"));
}

// Inserts commas from the right: 1234567 gets one at position 4, then one at position 1, giving
// 1,234,567. The sign is kept apart so that it is not counted as a digit.
std::string Grouped(double value) {
    std::string digits = std::to_string(std::llround(std::fabs(value)));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return (value < 0 ? "-" : "") + digits;
}
}  // namespace

// Throws std::runtime_error with the path in its message, both for a file that can't be opened and
// for JSON that is malformed, lacks a field or has one of the wrong type.
ReturningSession ReadReturningSession(const std::string& reportPath, int seed, int session) {
    std::ifstream in(reportPath);
    if (!in) throw std::runtime_error(reportPath + ": cannot read the report");
    try {
        const nlohmann::json report = nlohmann::json::parse(in);
        ReturningSession s;
        s.seed = seed;
        s.session = session;
        const long long paid = report.at("stats").at("moneyPaidIntoPiles").get<long long>();
        if (report.contains("away")) {
            const nlohmann::json& away = report.at("away");
            s.awayPlayed = away.at("played").get<double>();
            s.awayVisitors = away.at("visitors").get<long long>();
            s.awayPaid = away.at("moneyPaid").get<long long>();
        }
        // The report's total is taken to include the money from the time away: 5000 in all with
        // 1200 of it away leaves 3800 for play.
        s.playPaid = paid - s.awayPaid;
        return s;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(reportPath + ": not a sim report: " + e.what());
    }
}

void WriteReturningCsv(std::ostream& out, const std::vector<ReturningSession>& sessions) {
    out << "seed,session,awayPlayedSeconds,awayVisitors,awayPaid,playPaid\n";
    for (const ReturningSession& s : sessions)
        out << s.seed << ',' << s.session << ',' << s.awayPlayed << ',' << s.awayVisitors << ',' << s.awayPaid << ',' << s.playPaid
            << '\n';
}

void WriteReturningSummary(std::ostream& out, const std::vector<ReturningSession>& sessions, const BalanceOptions& options) {
    out << "returning player on " << options.level << ": " << options.seeds << " seeds, " << options.sessions << " sessions of "
        << options.minutes << " min, " << options.awayHours << " h away before each but the first\n";
    out << "session  away played  visitors away  paid away  paid playing   (means over the seeds)\n";
    std::map<int, std::vector<const ReturningSession*>> bySession;
    for (const ReturningSession& s : sessions) bySession[s.session].push_back(&s);
    double awayPaid = 0, awaySeconds = 0, playPaid = 0, playSeconds = 0;
    for (const auto& [session, list] : bySession) {
        double played = 0, visitors = 0, away = 0, play = 0;
        for (const ReturningSession* s : list) {
            played += s->awayPlayed;
            visitors += static_cast<double>(s->awayVisitors);
            away += static_cast<double>(s->awayPaid);
            play += static_cast<double>(s->playPaid);
            awayPaid += static_cast<double>(s->awayPaid);
            awaySeconds += s->awayPlayed;
            playPaid += static_cast<double>(s->playPaid);
            playSeconds += options.minutes * 60.0;
        }
        const double n = static_cast<double>(list.size());
        char line[160];
        std::snprintf(line, sizeof line, "%7d  %11s  %13s  %9s  %12s\n", session, session == 1 ? "-" : AwayDuration(played / n).c_str(),
                      session == 1 ? "-" : Grouped(visitors / n).c_str(), session == 1 ? "-" : Grouped(away / n).c_str(),
                      Grouped(play / n).c_str());
        out << line;
    }
    // Both rates are total money over total time, not averages of the rows above. The away rate
    // divides by the seconds actually played for the absence, not by awayHours: 6000 paid over
    // 7200 such seconds is 3,000 an hour. With no away time played the line is left out.
    if (awaySeconds > 0 && playSeconds > 0)
        out << "an hour away pays " << Grouped(awayPaid / awaySeconds * kSecondsPerHour) << " into the piles, an hour of play "
            << Grouped(playPaid / playSeconds * kSecondsPerHour) << "\n";
}

int RunReturningProfile(const BalanceOptions& options) {
    // A seed's sessions can't overlap, so more jobs than seeds would have nothing to do: 3 seeds
    // on 8 cores run 3 at a time. hardware_concurrency may return 0, hence the floor of 1.
    const int jobs = std::min(options.seeds, options.jobs > 0 ? options.jobs
                                                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    const std::string binary = TheBinary(options);
    InterruptGuard interruptGuard(true);
    std::optional<TempFolder> temp;
    try {
        temp.emplace("idlepark-returning");
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }
    std::cerr << "balance: returning player, " << options.seeds << " seeds of " << options.sessions << " sessions, " << jobs
              << " at a time\n";
    // 1. Each seed's sessions one after the other (they share its save), seeds side by side.
    std::deque<Job> ready;
    for (int seed = 1; seed <= options.seeds; ++seed) ready.push_back({seed, 1});
    std::vector<Running> running;
    std::map<int, std::string> failures;
    std::vector<Job> finished;
    // Signals all children before waiting for the first, so they wind down side by side. The waits
    // also reap them.
    auto stopAll = [&running] {
        for (const Running& r : running) ::kill(r.pid, SIGTERM);
        for (const Running& r : running) ::waitpid(r.pid, nullptr, 0);
        running.clear();
    };
    while ((!ready.empty() || !running.empty()) && !InterruptGuard::interrupted()) {
        while (!ready.empty() && static_cast<int>(running.size()) < jobs) {
            try {
                // The job leaves ready only after Spawn has returned, so the handler can still
                // name its seed. A child that can't be started ends the whole profile, whereas a
                // session that fails costs only its own seed.
                running.push_back({ready.front(), Spawn(binary, options, temp->path(), ready.front())});
            } catch (const std::exception& e) {
                stopAll();
                std::cerr << "idlepark: seed " << ready.front().seed << ": " << e.what() << "\n";
                return 1;
            }
            ready.pop_front();
        }
        std::this_thread::sleep_for(kChildPollEvery);
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const pid_t got = ::waitpid(it->pid, &status, WNOHANG);
            // 0 means the child is still running, and an interrupted call is tried again on the
            // next round. Other errors count as a lost child and fail the seed below.
            if (got == 0 || (got < 0 && errno == EINTR)) {
                ++it;
                continue;
            }
            const Job job = it->job;
            const bool ok = got == it->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!ok) {
                failures[job.seed] = "session " + std::to_string(job.session) + ": " +
                                     (got < 0 ? std::string("lost: ") + std::strerror(errno) : HowItEnded(status)) + "\n" +
                                     LastLines(temp->path() / Name(job, ".log"), kChildFailureLines);
            } else {
                finished.push_back(job);
                if (job.session < options.sessions) ready.push_back({job.seed, job.session + 1});
            }
            std::cerr << "balance: seed " << job.seed << " session " << job.session << (ok ? " done" : " FAILED") << "\n";
            it = running.erase(it);
        }
    }
    if (InterruptGuard::interrupted()) {
        stopAll();
        std::cerr << "balance: interrupted, nothing written\n";
        return kInterruptedStatus;
    }
    // 2. The reports of the seeds that played every session.
    std::vector<ReturningSession> sessions;
    // Children end in no fixed order; sorting gives the same row order whatever the number of
    // jobs.
    std::sort(finished.begin(), finished.end(), [](const Job& a, const Job& b) {
        return a.seed != b.seed ? a.seed < b.seed : a.session < b.session;
    });
    for (const Job& job : finished) {
        // finished also holds the early sessions of seeds that failed later on.
        if (failures.count(job.seed)) continue;
        try {
            sessions.push_back(ReadReturningSession((temp->path() / Name(job, ".json")).string(), job.seed, job.session));
        } catch (const std::exception& e) {
            failures[job.seed] = e.what() + std::string("\n");
        }
    }
    // Removes rows taken in before a later report of the same seed failed: when session 3 can't be
    // read, sessions 1 and 2 are already in the list.
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [&](const ReturningSession& s) { return failures.count(s.seed) > 0; }),
                   sessions.end());
    const fs::path csv = fs::path(options.outDir) / "returning.csv";
    std::ofstream out(csv);
    WriteReturningCsv(out, sessions);
    // Closing flushes what is still buffered, so a full disk shows up in the check below, as does
    // a file that could not be opened.
    out.close();
    if (!out) {
        std::cerr << "idlepark: " << csv.string() << ": could not be written whole\n";
        return 1;
    }
    WriteReturningSummary(std::cout, sessions, options);
    std::cout.flush();
    for (const auto& [seed, why] : failures) std::cerr << "idlepark: seed " << seed << " failed: " << why;
    return failures.empty() ? 0 : 1;
}

}  // namespace app

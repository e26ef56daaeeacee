#pragma once

#include <string>

namespace app {

struct BalanceOptions {
    int seeds = 0;           // seeds 1..seeds are played [Limit: 1 .. kMaxSeeds]
    int minutes = 0;         // [Units: simulated min] length of every run [Limit: 1 .. kMaxMinutes]
    int jobs = 0;            // runs at once; 0: one per core [Limit: 0 .. kMaxJobs]
    std::string outDir;      // balance.csv and balance.svg go here; made when missing
    std::string level = "Startup";  // as sim takes it: a level name, or a path to a .json file
    std::string levelsDir;   // empty: the levels folder this build was made from
    std::string binary;      // the game executable the runs start; empty: this very program
    // The returning player: `sessions` sessions of `minutes` each, with `awayHours` away
    // before every session but the first. 0 sessions: the plain runs.
    int sessions = 0;        // [Limit: 0, or 2 .. kMaxSessions]
    double awayHours = 0;    // [Units: h] [Limit: > 0 with sessions, .. kMaxAwayHours]
};

inline constexpr int kMaxSessions = 100;
// [Units: h] A month away; the game's own cap plays far less of it.
inline constexpr double kMaxAwayHours = 30 * 24;

// The game executable the runs start: options.binary, or this very program.
std::string TheBinary(const BalanceOptions& options);

// Beyond these a command line is a typing mistake, not a balance question.
inline constexpr int kMaxSeeds = 10000;
// [Units: simulated min] A week of play.
inline constexpr int kMaxMinutes = 7 * 24 * 60;
inline constexpr int kMaxJobs = 1024;

// "" when the options can run, or what is wrong with them. Makes the output folder.
std::string CheckBalanceOptions(const BalanceOptions& options);

// Plays seeds 1..N with the autopilot, each on a new save of its own in a temporary folder,
// as `sim` child processes, `jobs` at a time; then writes balance.csv and balance.svg into the
// output folder and a summary on stdout. Progress goes to stderr. Returns the exit status: 2
// for bad options or no temporary folder (before anything runs), 1 when some run failed (each named by its seed;
// the others are still written), 130 when interrupted, else 0.
int RunBalance(const BalanceOptions& options);

}  // namespace app

#pragma once

#include "app/balance/BalanceCommand.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// One session of one seed as its sim report tells it.
struct ReturningSession {
    int seed = 0;
    int session = 0;          // 1 for the first
    double awayPlayed = 0;    // [Units: s] the time away played before it (0 for the first)
    long long awayVisitors = 0;
    long long awayPaid = 0;   // paid into the piles while away
    long long playPaid = 0;   // paid into the piles while the autopilot played
};

// The returning player: each seed plays `sessions` sessions of `minutes` on a save of its
// own, with `awayHours` away before every session but the first, as `sim` children, `jobs`
// seeds at a time. Writes returning.csv into the output folder and a table on stdout. The
// exit status as RunBalance's.
int RunReturningProfile(const BalanceOptions& options);

// Reads one session's sim report; std::runtime_error naming the file when it is not one.
ReturningSession ReadReturningSession(const std::string& reportPath, int seed, int session);

void WriteReturningCsv(std::ostream& out, const std::vector<ReturningSession>& sessions);
// Means per session over the seeds, and what an hour away and an hour of play pay.
void WriteReturningSummary(std::ostream& out, const std::vector<ReturningSession>& sessions, const BalanceOptions& options);

}  // namespace app

#pragma once

#include "app/balance/SeedRun.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// What the balance command makes of its runs. See docs/balance.md for the files' layouts.

// The long (tidy) table: one row per seed, minute and measure.
void WriteBalanceCsv(std::ostream& out, const std::vector<SeedRun>& runs);
// Wallet over time for every seed, and below it for each pad the range of its opening minute
// across seeds, on one time axis of `minutes`.
void WriteBalanceSvg(std::ostream& out, const std::vector<SeedRun>& runs, int minutes);
// The short text a designer reads first. `seedsAsked` counts failed seeds too.
void WriteBalanceSummary(std::ostream& out, const std::vector<SeedRun>& runs, int seedsAsked, int minutes,
                         const std::string& level);

}  // namespace app

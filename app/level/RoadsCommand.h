#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace app {

struct RoadsOptions {
    std::string level{};             // level name in the levels folder, or a path; read and written in place
    std::string levelsDir{};         // empty: the folder `sim` reads levels from (IDLEPARK_LEVELS, else the source tree's)
    std::optional<int> object{};     // only the generator on this object
    std::optional<int> seed{};       // store this seed in the generators run, then generate
    bool check = false;             // change nothing; fail when a generation would change the file or a road does not fit
    bool endsOnly = false;          // only move start and finish to the ends of the roads as they are
};

// Exit codes of the level tools.
inline constexpr int kToolOk = 0;
// The roads fail: not what a generation writes (a check), or off the walkable ground or into
// solid scenery (nothing is written).
inline constexpr int kToolCheckFailed = 1;
inline constexpr int kToolBadInput = 2;

// `idlepark level roads`: runs the level's road generators and writes what they make back into
// the level file (anchors, curve and strip settings, seeds, start and finish placements), through
// a temporary file and a rename so a failure leaves the file as it was. A road that does not fit
// the park (see RoadFit) is an error, whether generated, moved or checked.
int RunRoads(const RoadsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app

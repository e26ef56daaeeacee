/*
 * Fetches the counters through the runtime, so callers need no pointer of their own.
 */
#include "game/core/ParkStats.h"

#include "engine/core/Runtime.h"

namespace game {

ParkStats& ParkStats::Of(eng::Runtime& runtime) { return runtime.System<ParkStats>(); }

}  // namespace game

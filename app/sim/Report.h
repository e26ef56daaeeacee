#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace eng {
class Runtime;
}

namespace app {

// Every object's id, active flag and position (rounded to 1e-4) and the store's contents,
// hashed: two runs of one level, seed and input give the same value.
std::string SceneChecksum(eng::Runtime& runtime);

// Object name → text of every text label in the scene (filled in by the UI module).
using TextCollector = std::function<void(eng::Runtime&, nlohmann::json& texts)>;

// The headless run's report: scene, seconds, frames, log, store, texts, objects, faders
// (every fading piece of scenery: id, name, alpha of its first material, "transparent" or
// "opaque", and whether a fade is asked for), checksum. Each object lists its id, name,
// active flag, world position and rotation (Euler degrees), the current state of each
// animator layer by layer name, and a fill image's fill amount.
nlohmann::json BuildReport(eng::Runtime& runtime, double seconds, const TextCollector& texts);

// What happened in the park (admissions, rides, services, the rides' and the services'
// breakdowns, repairs of both, money, customers) and how fast it was simulated, in simulated
// seconds per wall second.
nlohmann::json StatsReport(eng::Runtime& runtime, double simulatedSecondsPerWallSecond);

// The money the park holds: the wallet, every pile and the paid part of every pad. A pile or
// pad that has not started yet (switched off until something opens it) still holds what the
// save says, not its level default, so opening it later neither makes nor loses a coin here.
long long MoneyHeld(eng::Runtime& runtime);

// The park's price pads, and how many are paid off, as the save has it for those that have not
// started yet.
struct PadCount {
    int open = 0;
    int total = 0;
};
PadCount CountPads(eng::Runtime& runtime);

// Text in a report is whatever the game held: store keys from an edited save, names and
// paths in the log. A copy where every string and key is valid UTF-8, each byte that is not
// written as the four characters \xNN, so a report always parses and nothing is lost silently.
nlohmann::json WithValidUtf8(const nlohmann::json& value);
std::string ValidUtf8(const std::string& text);

}  // namespace app

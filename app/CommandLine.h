#pragma once

#include <string>

namespace app {

// Checks of command-line values, made before anything runs. Each takes the text as typed and
// returns "" when it is fine, or a short reason for the command line to print.

// [Units: s] The longest run a command line may ask for: decades of play, and far below where
// a frame count or a clock in doubles would lose precision.
inline constexpr double kMaxSimulatedSeconds = 1e9;

std::string CheckSeconds(const std::string& text);
std::string CheckSeed(const std::string& text);
// The file can be created or appended to (it is left as found); a directory cannot.
std::string CheckWritableFile(const std::string& path);

}  // namespace app

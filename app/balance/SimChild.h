#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

// How often a parent looks whether a child run has finished: often enough that a short run's
// end is seen at once, rarely enough to cost nothing.
inline constexpr auto kChildPollEvery = std::chrono::milliseconds(100);
// Lines of a failed run's output repeated under its name: the reason, not the log.
inline constexpr int kChildFailureLines = 6;

// Starts `binary` with `args` (args[0] included) as a child whose stdout and stderr go to
// `log`, with no shell in between, so no name in the options can be read as anything but the
// argument it is. std::runtime_error when it cannot start.
pid_t SpawnSim(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& log);

// "exit status 1", "killed by signal 9 (Killed)": how a child ended, from waitpid's status.
std::string HowItEnded(int status);

// The last `count` lines of a file, indented: a failed run's reason, not its whole log.
std::string LastLines(const std::filesystem::path& file, int count);

}  // namespace app

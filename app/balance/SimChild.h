#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// Starts `binary` with `args` (args[0] included) as a child whose stdout and stderr go to
// `log`, with no shell in between, so no name in the options can be read as anything but the
// argument it is. std::runtime_error when it cannot start.
pid_t SpawnSim(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& log);

// "exit status 1", "killed by signal 9 (Killed)": how a child ended, from waitpid's status.
std::string HowItEnded(int status);

// The last `count` lines of a file, indented: a failed run's reason, not its whole log.
std::string LastLines(const std::filesystem::path& file, int count);

}  // namespace app

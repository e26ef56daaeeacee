/*
 * Vets command-line values as typed and hands back error text instead of throwing. The number
 * checks only judge: the parsed value is dropped, so callers convert the text themselves. The file
 * check tries a real open.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace app {

std::string CheckSeconds(const std::string& text) {
    const std::string expected = "expected a number of seconds from 0 to " + std::to_string(static_cast<long long>(kMaxSimulatedSeconds));
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // A stop before the end refuses "12x". "nan" parses in full and fails neither range
    // comparison, so isfinite has to catch it.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kMaxSimulatedSeconds)
        return expected;
    return {};
}

std::string CheckSeed(const std::string& text) {
    const std::string expected = "expected a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    // Digits only, because strtoull would take "-1" and wrap it to the largest value without an
    // error.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return expected;
    errno = 0;
    std::strtoull(text.c_str(), nullptr, 10);
    return errno == ERANGE ? expected : std::string();
}

std::string CheckWritableFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "cannot write " + path + ": it is a directory";
    const bool existed = fs::exists(path, ec);
    {
        // Appending writes nothing and keeps what is there; the run writes the file later.
        std::ofstream out(path, std::ios::app);
        if (!out) return "cannot write " + path + ": " + std::strerror(errno);
    }
    // The probe created the file if it was missing, which is why existence is read before opening.
    if (!existed) fs::remove(path, ec);
    return {};
}

}  // namespace app

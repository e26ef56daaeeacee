/*
 * Makes a uniquely named folder and deletes it on destruction.
 */
#include "app/TempFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace app {

namespace fs = std::filesystem;

fs::path TempFolder::Base() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

TempFolder::TempFolder(const std::string& prefix) {
    const fs::path base = Base();
    // mkdtemp overwrites the six X's in place, so this must be a writable string; afterwards it
    // holds the real path.
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        const bool fromVariable = std::getenv("TMPDIR") && *std::getenv("TMPDIR");
        throw std::runtime_error("cannot make a temporary folder in " + base.string() + (fromVariable ? " (TMPDIR)" : "") + ": " +
                                 std::strerror(errno) + "; point TMPDIR at a folder you can write in");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace app

#pragma once

#include <filesystem>
#include <string>

namespace app {

// A new folder of our own under the temporary folder (TMPDIR, else /tmp), removed with
// everything in it when this goes. Throws std::runtime_error naming the folder it could not
// make one in, and why.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Where temporary folders go: TMPDIR when it is set, else /tmp.
    static std::filesystem::path Base();

private:
    std::filesystem::path path_;
};

}  // namespace app

#pragma once

#include <stdexcept>
#include <string>

namespace eng {

// A level file that cannot be built. The message reads "file: /json/path: what was expected".
class LevelError : public std::runtime_error {
public:
    LevelError(const std::string& file, const std::string& path, const std::string& what)
        : std::runtime_error(file + ": " + (path.empty() ? std::string("/") : path) + ": " + what) {}
};

// What a component's Validate may demand of its level data; failures become LevelErrors.
class LevelCheck {
public:
    LevelCheck(std::string file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    // `field` names the offending field (may be empty for the component as a whole).
    void Require(bool ok, const std::string& field, const std::string& expected) const {
        if (!ok) throw LevelError(file_, field.empty() ? path_ : path_ + "/" + field, "expected " + expected);
    }

private:
    std::string file_;
    std::string path_;
};

}  // namespace eng

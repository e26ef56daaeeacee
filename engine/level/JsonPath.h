#pragma once

#include <cstddef>
#include <string>

namespace eng {

// JSON pointer paths (RFC 6901) for error messages that point at the exact key.
inline std::string JsonPathEscape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}
inline std::string JsonPathJoin(const std::string& path, const std::string& key) { return path + "/" + JsonPathEscape(key); }
inline std::string JsonPathJoin(const std::string& path, std::size_t index) { return path + "/" + std::to_string(index); }

}  // namespace eng

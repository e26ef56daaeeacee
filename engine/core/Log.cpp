/*
 * Keeps stamped messages in memory in the order written, prints them to stderr when echo is on,
 * and lets callers search them by substring.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace eng {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    // The text is copied because the view may not outlive the call or end in a null, which %s
    // needs.
    LogEntry entry{clock_ ? clock_() : 0.0, level, std::string(text)};
    if (echo_) std::fprintf(stderr, "[%8.3f] %s: %s\n", entry.time, LogLevelName(level), entry.text.c_str());
    entries_.push_back(std::move(entry));
}

bool Log::Contains(std::string_view text) const {
    for (const auto& e : entries_)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace eng

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    double time = 0;  // unscaled seconds since the runtime started
    LogLevel level = LogLevel::Info;
    std::string text;
};

// The one log of a runtime. Every entry is kept so the headless report and tests can read
// what happened; echoing to stderr is for people watching a run.
class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool Contains(std::string_view text) const;
    void Clear() { entries_.clear(); }

    // Where time stamps come from; the runtime points it at its unscaled clock.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    void SetEcho(bool echo) { echo_ = echo; }

private:
    std::vector<LogEntry> entries_;
    std::function<double()> clock_;
    bool echo_ = false;
};

}  // namespace eng

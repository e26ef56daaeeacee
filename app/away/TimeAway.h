#pragma once

#include "engine/core/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Runtime;
}

namespace app {

// The park goes on while the game is closed: on start, the time since the park was last seen
// is played through the real rules, headless, with the keeper standing still and no input, so
// only what the player hired works. Nothing is estimated: what the frames did is what the
// player gets.

// The wall clock in Unix seconds. The game reads the system's; tests hand in a fixed one so no
// test depends on the moment it runs.
using UnixClock = std::function<std::int64_t()>;
std::int64_t SystemUnixSeconds();

// The last moment the park was seen, in Unix seconds. A save from before time away has none.
inline constexpr const char* kLastSeenKey = "lastSeen";
// The longest time away that is played: a settings value, so a player (or a test) can choose.
inline constexpr const char* kAwayCapKey = "awayCapSeconds";
// [Units: s] Two hours: long enough that an evening away pays, short enough that the run before
// the first frame stays a short wait. [Limit: 0 .. kAwayCapLimit]
inline constexpr int kDefaultAwayCapSeconds = 2 * 60 * 60;
// [Units: s] A stored cap beyond a week is a typing mistake: the run would take hours.
inline constexpr int kAwayCapLimit = 7 * 24 * 60 * 60;

// [Units: s] Longest wall time a window lets pass between two pictures of the run's progress
// bar (a frame more at most): well inside the quarter second that reads as moving.
// [Limit: > 0]
inline constexpr double kAwayRedrawEvery = 0.1;

// What a start finds in the save and the clock.
struct AwayPlan {
    bool hasMoment = false;       // the save holds a last-seen moment
    bool switchedOn = true;       // the "Park runs while away" switch
    std::int64_t savedMoment = 0; // [Units: Unix s]
    std::int64_t now = 0;         // [Units: Unix s]
    std::int64_t away = 0;        // [Units: s] now - savedMoment, before the cap (< 0: the clock went back)
    double seconds = 0;           // [Units: s] what is to be played: the capped time away, 0 for nothing
    bool capped = false;          // the time away was longer than the cap
    std::uint64_t seed = 0;       // of the random source for the run, from the saved moment

    bool clockBack() const { return hasMoment && away < 0; }
};

// Reads the saved moment, the switch and the cap; changes nothing.
AwayPlan PlanTimeAway(eng::KeyValueStore& store, std::int64_t now);
// A time away that is asked for (the headless runner's --away): `seconds` after the saved
// moment, or after kHeadlessEpoch on a save that has none. The switch and the cap still apply.
AwayPlan PlanAwayFor(eng::KeyValueStore& store, std::int64_t seconds);
// [Units: Unix s] Where a headless run's made-up clock starts on a save without a moment:
// the first of January 2026, fixed so a run is the same on every day it is made.
inline constexpr std::int64_t kHeadlessEpoch = 1767225600;
// The same save gives the same run: the seed depends on the saved moment alone.
std::uint64_t AwaySeed(std::int64_t savedMoment);

// What the player is told when the run is over.
struct AwaySummary {
    struct Pile {
        int id = 0;
        std::string name;  // the earning place, in words ("Flying carpet")
        long long paid = 0;
    };
    double planned = 0;           // [Units: s] the capped time away
    double played = 0;            // [Units: s] what was played before the run ended or was stopped
    bool stopped = false;         // a tap ended it early; the rest is not made up
    long long visitors = 0;       // admitted at the desk
    long long moneyPaid = 0;      // paid into all piles
    std::vector<Pile> piles;      // the piles that gained, in id order
    std::vector<std::string> broken;    // what waits for a repair at the end
    std::vector<std::string> ranEmpty;  // food stands whose stock ran out, or that ended the run without any
};

// For the headless report: every field of the summary.
nlohmann::json AwaySummaryJson(const AwaySummary& summary);

// "1 h 12 min", "5 min", "40 s": a time away as the player reads it.
std::string AwayDuration(double seconds);

// One time-away run on a runtime whose first scene is loaded and has not had a frame yet.
// Every write of the run goes into one atomic group of the store, committed at the end with
// the new last-seen moment, so a kill in the middle leaves the save as it was and the next
// start plays the same time again. The runtime's random source is re-seeded from the saved
// moment before the first frame.
class TimeAwayRun {
public:
    TimeAwayRun(eng::Runtime& runtime, const AwayPlan& plan);
    ~TimeAwayRun();
    TimeAwayRun(const TimeAwayRun&) = delete;
    TimeAwayRun& operator=(const TimeAwayRun&) = delete;

    // Plays up to `frames` frames; false once the whole time was played or the run was stopped.
    bool Advance(int frames);
    // A tap: the run ends where it is. What was played counts.
    void Stop() { stopped_ = true; }
    double played() const;
    double planned() const { return plan_.seconds; }
    bool done() const;
    // Ends the run: the summary of what happened, the new last-seen moment written, and the
    // whole run committed in one write.
    AwaySummary Finish();

private:
    void WatchStands(bool atEnd = false);

    eng::Runtime& runtime_;
    AwayPlan plan_;
    double start_ = 0;
    bool stopped_ = false;
    bool finished_ = false;
    long long admissionsAtStart_ = 0;
    std::map<int, long long> paidAtStart_;
    std::map<std::string, bool> standHadStock_;
    std::vector<std::string> ranEmpty_;
    std::optional<eng::AtomicGroup> group_;
};

// Plays a start's time away to its end without a window: the headless runner's and the tests'
// way. `onProgress` (optional) hears the played seconds about every simulated second and may
// stop the run by returning false. Writes the new last-seen moment whatever was played: a
// clock set back, a switch that is off or a save without a moment plays nothing.
AwaySummary PlayTimeAway(eng::Runtime& runtime, const AwayPlan& plan,
                         const std::function<bool(double played)>& onProgress = {});

// Keeps the last-seen moment fresh while the park is played: written into the store's memory
// at most once a second and carried to the disk by the next commit the park makes anyway; a
// moment older than kForcedCommitEvery is committed on its own, so a park where nothing pays
// still keeps its moment. On exit, Flush commits the present one.
class LastSeenStamp {
public:
    // [Units: s] Longest time the disk's moment lags behind the game's. [Limit: > 0]
    static constexpr std::int64_t kForcedCommitEvery = 30;

    LastSeenStamp(eng::KeyValueStore& store, UnixClock clock) : store_(store), clock_(std::move(clock)) {}
    void Tick();
    void Flush();

private:
    eng::KeyValueStore& store_;
    UnixClock clock_;
    std::int64_t written_ = 0;
    std::int64_t committed_ = 0;
};

}  // namespace app

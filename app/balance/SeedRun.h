#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One seed's run as its timeline tells it (see app/sim/Timeline.h), with the few measures a
// park's designer reads off it. Times are simulated seconds.
struct SeedRun {
    struct Pad {
        int id = 0;
        std::string name;
        int price = 0;
        std::string sells;               // what buying it gets: "earning place", "seat", ...; empty in older timelines
        std::optional<double> openedAt;  // empty: still not open at the run's end
    };
    struct Minute {
        int minute = 0;
        long long wallet = 0;
        long long paidIn = 0;                 // money paid into piles since the run began
        std::map<int, long long> paidByPile;  // the same per pile id
    };
    // A stretch of play in which no pad for sale cost less than the wallet.
    struct Wait {
        double from = 0;
        double seconds = 0;
    };

    std::uint64_t seed = 0;
    std::vector<Pad> pads;                 // in the order the run first saw them
    std::map<int, std::string> pileNames;  // pile id → object name
    std::vector<Minute> minutes;           // minute 0, 1, 2, ... in order
    std::vector<std::pair<double, bool>> affordable;  // (time, affordable) at each change
    double end = 0;                        // the run's last frame
    long long endWallet = 0;
    long long endPadsOpen = 0;

    // When the last pad opened, when every pad did; empty when some pad stayed shut.
    std::optional<double> AllOpenAt() const;
    // The longest stretch with nothing affordable while something was still for sale (after
    // the last pad opens there is nothing left to wait for). Zero seconds when there was none.
    Wait LongestWait() const;
    // Seconds with nothing affordable within [from, to), the same stretches LongestWait reads.
    double WaitingWithin(double from, double to) const;

private:
    // Every stretch with nothing affordable, in order.
    std::vector<Wait> Waits() const;
};

// Reads a timeline file; std::runtime_error naming the file and line when it is not one.
SeedRun ReadTimeline(const std::string& path, std::uint64_t seed);

}  // namespace app

#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace eng {
class Runtime;
}

namespace app {

// Something due every `period` simulated seconds: the first time it is asked, then once each
// time the clock has passed the next multiple of the period.
class Cadence {
public:
    explicit Cadence(double period) : period_(period) {}
    // True when a sample is due at `now` (always when forced); moves on to the next one.
    bool Due(double now, bool force = false);

private:
    double period_;
    double next_ = 0;
};

// The record of how a park grew over one run, for the balance command and anyone tuning
// prices: one JSON object per line, flushed as it is written, so a run cut short still
// leaves every line before the cut. Records, by their keys (t is always the simulated time
// in seconds):
//   {"t", "pad", "name", "price", "sells"}
//                                        a price pad seen for the first time (id, object
//                                        name after its parent's, full price, what it sells:
//                                        "earning place", "seat", "helper" or "nothing");
//                                        listed whether for sale or not
//   {"t", "opened"}                      the pad with this id was found open
//   {"t", "pile", "name"}                a money pile seen for the first time
//   {"t", "affordable"}                  whether some pad for sale (switched on, still owed)
//                                        costs no more than the wallet; written at the first
//                                        look and whenever it changes
//   {"t", "minute", "wallet", "held", "paidIn", "padsOpen", "piles"}
//                                        once a simulated minute, from minute 0 (after the
//                                        first frame): the wallet, the money the park holds
//                                        (wallet, piles, paid parts of pads), the money paid
//                                        into piles so far, how many pads are open, and per
//                                        pile id (as text) the money paid into it so far
//   {"t", "end", "wallet", "held", "paidIn", "padsOpen", "piles"}
//                                        the same at the run's last frame
// Pads are looked at once a simulated second, so an opening is placed to within a second.
class Timeline {
public:
    // [Units: s] How often pads are looked at: fine enough for waits that matter in minutes,
    // rare enough to cost nothing next to a second of simulation.
    static constexpr double kLookEvery = 1;
    // [Units: s] One summary record per simulated minute.
    static constexpr double kRecordEvery = 60;

    // Throws std::runtime_error naming the file when it cannot be written.
    explicit Timeline(const std::string& path);

    // Call after every frame.
    void Take(eng::Runtime& runtime);
    // Call once after the last frame.
    void Finish(eng::Runtime& runtime);

private:
    void Look(eng::Runtime& runtime, double clock);
    void Summary(eng::Runtime& runtime, nlohmann::json record);
    void Write(const nlohmann::json& record);

    std::ofstream out_;
    std::string path_;
    Cadence look_{kLookEvery};
    Cadence record_{kRecordEvery};
    std::set<int> padsSeen_;
    std::set<int> padsOpen_;
    std::set<int> pilesSeen_;
    std::optional<bool> affordable_;
};

}  // namespace app

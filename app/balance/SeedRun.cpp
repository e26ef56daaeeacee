/*
 * Turns a timeline of one JSON record per line into a SeedRun and measures the waiting in it.
 * ReadTimeline fills in the pads, the affordability changes and the end time, and the measures are
 * worked out from those on each call, with nothing cached. Waits builds the list that LongestWait
 * and WaitingWithin both read, cut off at the time AllOpenAt gives, so the two agree on what
 * counts as waiting.
 */
#include "app/balance/SeedRun.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace app {

std::optional<double> SeedRun::AllOpenAt() const {
    double last = 0;
    for (const Pad& pad : pads) {
        if (!pad.openedAt) return std::nullopt;
        last = std::max(last, *pad.openedAt);
    }
    return last;
}

std::vector<SeedRun::Wait> SeedRun::Waits() const {
    // Once the park is complete, nothing is for sale and nobody waits for anything.
    // A level without pads is complete from the start.
    const double until = AllOpenAt().value_or(end);
    std::vector<Wait> waits;
    for (std::size_t i = 0; i < affordable.size(); ++i) {
        if (affordable[i].second) continue;
        const double from = affordable[i].first;
        // An entry holds until the next change, the last one until the run's end, both cut at
        // `until`. With changes (0, false), (40, true), (90, false), end 120 and the last pad
        // opened at 100, the waits are 40 s from 0 and 10 s from 90.
        const double to = std::min(i + 1 < affordable.size() ? affordable[i + 1].first : end, until);
        if (to > from) waits.push_back({from, to - from});
    }
    return waits;
}

SeedRun::Wait SeedRun::LongestWait() const {
    Wait longest;
    // The comparison is strict, so of equally long waits the earliest is kept.
    for (const Wait& w : Waits())
        if (w.seconds > longest.seconds) longest = w;
    return longest;
}

double SeedRun::WaitingWithin(double from, double to) const {
    double total = 0;
    // Adds the overlap of each wait with the window. One wholly outside would give a negative
    // length, hence the floor of 0; a wait from 90 to 100 adds 5 to the window [60, 95).
    for (const Wait& w : Waits()) total += std::max(0.0, std::min(to, w.from + w.seconds) - std::max(from, w.from));
    return total;
}

SeedRun ReadTimeline(const std::string& path, std::uint64_t seed) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read the timeline");
    SeedRun run;
    run.seed = seed;
    bool ended = false;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::string where = path + ":" + std::to_string(line);
        // With exceptions off, bad JSON comes back as a discarded value, which is not an object,
        // so a blank line or half a record fails the check below.
        nlohmann::json r = nlohmann::json::parse(text, nullptr, false);
        if (!r.is_object() || !r.contains("t") || !r["t"].is_number())
            throw std::runtime_error(where + ": not a timeline record");
        try {
            const double t = r["t"].get<double>();
            if (r.contains("pad")) {
                run.pads.push_back({r["pad"].get<int>(), r["name"].get<std::string>(), r["price"].get<int>(),
                                    r.value("sells", std::string()), std::nullopt});
            } else if (r.contains("opened")) {
                const int id = r["opened"].get<int>();
                auto pad = std::find_if(run.pads.begin(), run.pads.end(), [id](const SeedRun::Pad& p) { return p.id == id; });
                if (pad == run.pads.end()) throw std::runtime_error("pad " + std::to_string(id) + " opened before it was listed");
                pad->openedAt = t;
            } else if (r.contains("pile")) {
                run.pileNames[r["pile"].get<int>()] = r["name"].get<std::string>();
            } else if (r.contains("affordable")) {
                run.affordable.emplace_back(t, r["affordable"].get<bool>());
            } else if (r.contains("minute") || r.contains("end")) {
                SeedRun::Minute m;
                m.wallet = r["wallet"].get<long long>();
                m.paidIn = r["paidIn"].get<long long>();
                for (const auto& [id, paid] : r["piles"].items()) m.paidByPile[std::stoi(id)] = paid.get<long long>();
                // The end record carries the same totals as a minute, but they go into the run's
                // own fields, so `minutes` holds minute records only.
                if (r.contains("end")) {
                    ended = true;
                    run.end = t;
                    run.endWallet = m.wallet;
                    run.endPadsOpen = r["padsOpen"].get<long long>();
                } else {
                    m.minute = r["minute"].get<int>();
                    run.minutes.push_back(std::move(m));
                }
            }
        } catch (const std::exception& e) {
            // nlohmann's type errors and ours alike, said with the place they come from.
            throw std::runtime_error(where + ": " + e.what());
        }
    }
    if (!ended) throw std::runtime_error(path + ": the timeline has no end record (the run was cut short)");
    return run;
}

}  // namespace app

/*
 * Turns finished runs into a CSV table, an SVG chart and a text summary, each written to a stream
 * the caller hands in. The three writers read the same list of SeedRun and keep no state between
 * calls. The chart and the summary first regroup the runs by pad through PadsAcrossSeeds, while
 * the table walks them seed by seed. Opening and waiting times arrive in seconds and are divided
 * by kSecondsPerMinute where minutes are shown. Money paid in is a running total, so one minute's
 * income is the difference of two records.
 */
#include "app/balance/BalanceOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>

namespace app {

namespace {

constexpr double kSecondsPerMinute = 60;

std::string Fixed(double value, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// Takes its list by value because it sorts it, which leaves the caller's order alone. An even
// count averages the middle two, so 2, 4, 9, 11 gives 6.5. An empty list gives 0, which looks like
// a real minute 0, so code that prints a median checks for empty first.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One pad over every seed: the minute it opened in each seed that opened it.
struct PadAcrossSeeds {
    int id = 0;
    std::string name;
    int price = 0;
    std::vector<double> openedMinutes;
    std::vector<std::uint64_t> shutSeeds;  // seeds whose run ended with the pad still shut
};

// Pads in the order a player meets them: by median opening, those that never opened last.
std::vector<PadAcrossSeeds> PadsAcrossSeeds(const std::vector<SeedRun>& runs) {
    std::vector<PadAcrossSeeds> pads;
    std::map<int, std::size_t> index;
    for (const SeedRun& run : runs)
        for (const SeedRun::Pad& pad : run.pads) {
            // try_emplace stores the current size only for an id not met before, which is exactly
            // the index push_back then fills. Name and price therefore come from the first run
            // that lists the pad.
            auto [it, added] = index.try_emplace(pad.id, pads.size());
            if (added) pads.push_back({pad.id, pad.name, pad.price, {}, {}});
            // Bound after the push_back, since growing the vector would leave an earlier reference
            // dangling.
            PadAcrossSeeds& p = pads[it->second];
            if (pad.openedAt) p.openedMinutes.push_back(*pad.openedAt / kSecondsPerMinute);
            else p.shutSeeds.push_back(run.seed);
        }
    // A pad one seed never even saw is shut for that seed too.
    for (PadAcrossSeeds& p : pads)
        for (const SeedRun& run : runs)
            if (std::none_of(run.pads.begin(), run.pads.end(), [&](const SeedRun::Pad& q) { return q.id == p.id; }))
                p.shutSeeds.push_back(run.seed);
    // When just one of the two pads ever opened, that one goes first. Two pads that never opened
    // both have median 0 and compare equal, so the stable sort leaves them in the order they were
    // first met.
    std::stable_sort(pads.begin(), pads.end(), [](const PadAcrossSeeds& a, const PadAcrossSeeds& b) {
        if (a.openedMinutes.empty() != b.openedMinutes.empty()) return b.openedMinutes.empty();
        return Median(a.openedMinutes) < Median(b.openedMinutes);
    });
    return pads;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside, so Loop "A", east becomes "Loop ""A"", east". Unquoted, the comma would shift every
// column after it.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Reads the input once, character by character, so the & of an entity just written is not escaped
// again. A bare & or < in a pad name would stop an XML parser from reading the chart.
std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A round step for about `ticks` ticks over [0, range]: 1, 2 or 5 times a power of ten.
double NiceStep(double range, int ticks) {
    if (range <= 0) return 1;
    const double raw = range / ticks;
    // The largest power of ten not above raw. For a range of 60 and 8 ticks, raw is 7.5 and power
    // is 1; the candidates 1, 2 and 5 are all too small, so the step becomes 10 and the axis runs
    // 0, 10, 20 up to 60.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power) return m * power;
    return 10 * power;
}

std::string Label(double value) {
    if (std::fabs(value) >= 1e6) return Fixed(value / 1e6, value >= 1e7 ? 0 : 1) + "M";
    if (std::fabs(value) >= 1e3) return Fixed(value / 1e3, value >= 1e4 ? 0 : 1) + "K";
    return Fixed(value, value == std::floor(value) ? 0 : 1);
}

// Page layout, in SVG user units (pixels at 100 %).
constexpr double kWidth = 1080;
constexpr double kPlotLeft = 220;     // room for pad names left of the time axis
constexpr double kPlotRight = 900;    // room for the seed legend and the pads' notes right of it
constexpr double kWalletTop = 50;
constexpr double kWalletHeight = 300;
constexpr double kPadsGap = 80;       // between the wallet chart's axis and the first pad row
constexpr double kPadRow = 18;
constexpr int kTicks = 8;

}  // namespace

void WriteBalanceCsv(std::ostream& out, const std::vector<SeedRun>& runs) {
    out << "seed,minute,measure,name,id,value\n";
    for (const SeedRun& run : runs) {
        const std::string seed = std::to_string(run.seed);
        // A pad still shut keeps its row with an empty minute, which tells it apart from a pad the
        // seed never listed. In these rows the value column holds the price.
        for (const SeedRun::Pad& pad : run.pads)
            out << seed << ',' << (pad.openedAt ? Fixed(*pad.openedAt / kSecondsPerMinute, 2) : "") << ",padOpened,"
                << CsvField(pad.name) << ',' << pad.id << ',' << pad.price << '\n';
        const SeedRun::Minute* previous = nullptr;
        for (const SeedRun::Minute& m : run.minutes) {
            const std::string minute = std::to_string(m.minute);
            out << seed << ',' << minute << ",wallet,,," << m.wallet << '\n';
            // With 500 paid in at one record and 800 at the next, the income is 300. The first
            // record has nothing before it and reports its whole total.
            out << seed << ',' << minute << ",income,,," << m.paidIn - (previous ? previous->paidIn : 0) << '\n';
            const double to = m.minute * kSecondsPerMinute;
            // The window is the 60 seconds that end at this record, so minute 3 covers seconds 120
            // to 180. The first record of a run reports 0 instead.
            const double waiting = previous ? run.WaitingWithin(to - kSecondsPerMinute, to) : 0;
            out << seed << ',' << minute << ",nothingAffordable,,," << Fixed(waiting, 0) << '\n';
            for (const auto& [id, name] : run.pileNames) {
                // A pile missing from a record counts as 0, and so does the absent record before
                // the first, so the subtraction below holds for both. The capture makes a copy of
                // id because a structured binding can't be captured directly before C++20.
                auto paid = [id = id](const SeedRun::Minute* at) {
                    if (!at) return 0LL;
                    auto it = at->paidByPile.find(id);
                    return it == at->paidByPile.end() ? 0LL : it->second;
                };
                out << seed << ',' << minute << ",placeIncome," << CsvField(name) << ',' << id << ','
                    << paid(&m) - paid(previous) << '\n';
            }
            previous = &m;
        }
    }
}

void WriteBalanceSvg(std::ostream& out, const std::vector<SeedRun>& runs, int minutes) {
    const std::vector<PadAcrossSeeds> pads = PadsAcrossSeeds(runs);
    const double span = std::max(1, minutes);
    // Spreads the time over the 680 units between the plot's edges: minute 30 of 60 lands at 220 +
    // 340 = 560. The clamp keeps a later record on the right edge.
    auto x = [span](double minute) { return kPlotLeft + (kPlotRight - kPlotLeft) * std::clamp(minute / span, 0.0, 1.0); };
    // Starts at 1 so that yMax stays above 0 even when no run ever held money; y divides by it.
    long long most = 1;
    for (const SeedRun& run : runs)
        for (const SeedRun::Minute& m : run.minutes) most = std::max(most, m.wallet);
    // The top of the axis is rounded up to a whole number of steps: a highest wallet of 12000
    // gives a step of 5000 and a top of 15000.
    const double yStep = NiceStep(static_cast<double>(most), 5);
    const double yMax = std::ceil(static_cast<double>(most) / yStep) * yStep;
    const double walletBottom = kWalletTop + kWalletHeight;
    // SVG's y grows downward, so the height is taken off the bottom edge: a wallet of 0 lies at
    // 350 and one of yMax at 50. A negative wallet is drawn on the zero line.
    auto y = [&](double wallet) { return walletBottom - kWalletHeight * std::max(0.0, wallet) / yMax; };
    const double padsTop = walletBottom + kPadsGap;
    const double padsBottom = padsTop + kPadRow * static_cast<double>(std::max<std::size_t>(pads.size(), 1));
    const double height = padsBottom + 60;
    const double xStep = NiceStep(span, kTicks);
    // Spaces the hues evenly round the colour circle, so three seeds get 0, 120 and 240. A line
    // and its legend entry must ask with the same index, or their colours no longer match.
    auto colour = [&runs](std::size_t i) {
        return "hsl(" + Fixed(360.0 * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(runs.size(), 1)), 0) +
               ",70%,40%)";
    };

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << Fixed(height, 0)
        << "\" viewBox=\"0 0 " << kWidth << ' ' << Fixed(height, 0) << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out << "<text x=\"" << kPlotLeft << "\" y=\"25\" font-size=\"16\">Wallet over time, one line per seed</text>\n";

    // The time grid runs down through both charts, so a pad's opening lines up with the wallet.
    for (double m = 0; m <= span + 1e-9; m += xStep) {
        out << "<line x1=\"" << Fixed(x(m)) << "\" y1=\"" << kWalletTop << "\" x2=\"" << Fixed(x(m)) << "\" y2=\""
            << Fixed(padsBottom) << "\" stroke=\"#ddd\"/>\n";
        for (double at : {walletBottom + 16, padsBottom + 16})
            out << "<text x=\"" << Fixed(x(m)) << "\" y=\"" << Fixed(at) << "\" text-anchor=\"middle\">" << Label(m) << "</text>\n";
    }
    for (double at : {walletBottom + 32, padsBottom + 32})
        out << "<text x=\"" << Fixed((kPlotLeft + kPlotRight) / 2) << "\" y=\"" << Fixed(at)
            << "\" text-anchor=\"middle\">simulated minutes</text>\n";
    for (double w = 0; w <= yMax + 1e-9; w += yStep) {
        out << "<line x1=\"" << kPlotLeft << "\" y1=\"" << Fixed(y(w)) << "\" x2=\"" << kPlotRight << "\" y2=\"" << Fixed(y(w))
            << "\" stroke=\"#ddd\"/>\n";
        out << "<text x=\"" << kPlotLeft - 6 << "\" y=\"" << Fixed(y(w) + 4) << "\" text-anchor=\"end\">$" << Label(w) << "</text>\n";
    }
    out << "<rect x=\"" << kPlotLeft << "\" y=\"" << kWalletTop << "\" width=\"" << kPlotRight - kPlotLeft << "\" height=\""
        << kWalletHeight << "\" fill=\"none\" stroke=\"#888\"/>\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        out << "<polyline fill=\"none\" stroke-width=\"1.5\" stroke=\"" << colour(i) << "\" points=\"";
        for (const SeedRun::Minute& m : runs[i].minutes) out << Fixed(x(m.minute)) << ',' << Fixed(y(static_cast<double>(m.wallet))) << ' ';
        out << "\"><title>seed " << runs[i].seed << "</title></polyline>\n";
        out << "<text x=\"" << kPlotRight + 12 << "\" y=\"" << Fixed(kWalletTop + 12 + 16 * static_cast<double>(i)) << "\" fill=\""
            << colour(i) << "\">seed " << runs[i].seed << "</text>\n";
    }

    out << "<text x=\"" << kPlotLeft << "\" y=\"" << Fixed(padsTop - 14) << "\" font-size=\"16\">Minute each pad opened: "
        << "range across seeds, dot at the median</text>\n";
    for (std::size_t i = 0; i < pads.size(); ++i) {
        const PadAcrossSeeds& p = pads[i];
        const double mid = padsTop + kPadRow * (static_cast<double>(i) + 0.5);
        out << "<text x=\"" << kPlotLeft - 6 << "\" y=\"" << Fixed(mid + 4) << "\" text-anchor=\"end\">" << Xml(p.name) << " $"
            << p.price << "</text>\n";
        if (!p.openedMinutes.empty()) {
            const auto [lo, hi] = std::minmax_element(p.openedMinutes.begin(), p.openedMinutes.end());
            // The bar is at least 2 units wide. A pad that opened in a single seed, or at the same
            // minute in several, has a range of 0 and would otherwise be invisible.
            out << "<rect x=\"" << Fixed(x(*lo)) << "\" y=\"" << Fixed(mid - 4) << "\" width=\"" << Fixed(std::max(2.0, x(*hi) - x(*lo)))
                << "\" height=\"8\" fill=\"#7aa6d6\"><title>" << Xml(p.name) << ": minute " << Fixed(*lo) << " to "
                << Fixed(*hi) << "</title></rect>\n";
            out << "<circle cx=\"" << Fixed(x(Median(p.openedMinutes))) << "\" cy=\"" << Fixed(mid) << "\" r=\"3.5\" fill=\"#1d4f8a\"/>\n";
        }
        if (!p.shutSeeds.empty()) {
            out << "<text x=\"" << kPlotRight + 12 << "\" y=\"" << Fixed(mid + 4) << "\" fill=\"#c0392b\">"
                << (p.openedMinutes.empty() ? "never opened" : "opened in " + std::to_string(p.openedMinutes.size()) + " of " +
                                                                   std::to_string(runs.size()) + " seeds")
                << "</text>\n";
        }
    }
    out << "</svg>\n";
}

void WriteBalanceSummary(std::ostream& out, const std::vector<SeedRun>& runs, int seedsAsked, int minutes,
                         const std::string& level) {
    out << "Balance of " << level << ": " << runs.size() << " of " << seedsAsked << " seeds ran " << minutes
        << " simulated minutes each\n";
    // The code below needs at least one run: without it worst would stay null and be dereferenced.
    if (runs.empty()) return;
    const std::vector<PadAcrossSeeds> pads = PadsAcrossSeeds(runs);

    std::vector<double> allOpen;
    // Only runs that opened every pad enter this median, so a seed that never got there drops out
    // instead of pulling it up. The count printed beside it shows how many runs it rests on. Runs
    // without pads are left out too.
    for (const SeedRun& run : runs)
        if (auto at = run.AllOpenAt(); at && !run.pads.empty()) allOpen.push_back(*at / kSecondsPerMinute);
    if (pads.empty()) out << "No price pads in this level.\n";
    else if (allOpen.empty()) out << "Every pad open: in no seed within " << minutes << " minutes.\n";
    else {
        const auto [lo, hi] = std::minmax_element(allOpen.begin(), allOpen.end());
        out << "Every pad open: median minute " << Fixed(Median(allOpen)) << ", spread " << Fixed(*lo) << " to " << Fixed(*hi)
            << " (" << allOpen.size() << " of " << runs.size() << " seeds)\n";
    }

    if (!pads.empty()) {
        std::vector<double> waits;
        const SeedRun* worst = nullptr;
        for (const SeedRun& run : runs) {
            waits.push_back(run.LongestWait().seconds / kSecondsPerMinute);
            if (!worst || run.LongestWait().seconds > worst->LongestWait().seconds) worst = &run;
        }
        const SeedRun::Wait w = worst->LongestWait();
        out << "Longest wait with nothing affordable: " << Fixed(w.seconds / kSecondsPerMinute) << " min";
        if (w.seconds > 0) out << " (seed " << worst->seed << ", from minute " << Fixed(w.from / kSecondsPerMinute) << ")";
        out << "; median over seeds " << Fixed(Median(waits)) << " min\n";
    }

    // One width for the name column of both tables, the longest name's.
    std::size_t nameWidth = 0;
    // The 3 stands for the space and two brackets added when the name is printed: Loop with id 12
    // needs 4 + 2 + 3 = 9, the length of "Loop (12)".
    for (const PadAcrossSeeds& p : pads) nameWidth = std::max(nameWidth, p.name.size() + std::to_string(p.id).size() + 3);
    for (const SeedRun& run : runs)
        for (const auto& [id, name] : run.pileNames) nameWidth = std::max(nameWidth, name.size() + std::to_string(id).size() + 3);
    const int width = static_cast<int>(nameWidth);

    if (!pads.empty()) {
        out << "Minute each pad opened (median, spread, seeds):\n";
        for (const PadAcrossSeeds& p : pads) {
            char line[512];
            const std::string name = p.name + " (" + std::to_string(p.id) + ")";
            if (p.openedMinutes.empty()) {
                std::snprintf(line, sizeof line, "  %-*s $%-7d never opened\n", width, name.c_str(), p.price);
            } else {
                const auto [lo, hi] = std::minmax_element(p.openedMinutes.begin(), p.openedMinutes.end());
                std::snprintf(line, sizeof line, "  %-*s $%-7d %6.1f  %6.1f to %-6.1f %zu/%zu\n", width, name.c_str(), p.price,
                              Median(p.openedMinutes), *lo, *hi, p.openedMinutes.size(), runs.size());
            }
            out << line;
        }
    }

    if (!pads.empty()) {
        out << "Per seed:\n";
        for (const SeedRun& run : runs) {
            const auto open = std::count_if(run.pads.begin(), run.pads.end(), [](const SeedRun::Pad& p) { return p.openedAt.has_value(); });
            const SeedRun::Wait w = run.LongestWait();
            const std::optional<double> all = run.AllOpenAt();
            char line[256];
            // The string built inside the argument list lives until the snprintf call is over, so
            // its c_str() can be used there but must not be kept in a variable.
            std::snprintf(line, sizeof line, "  seed %-4llu %3td of %zu pads open, %s; longest wait %.1f min from minute %.1f\n",
                          static_cast<unsigned long long>(run.seed), open, run.pads.size(),
                          all ? ("every pad by minute " + Fixed(*all / kSecondsPerMinute)).c_str() : "some still shut", w.seconds / kSecondsPerMinute,
                          w.from / kSecondsPerMinute);
            out << line;
        }
    }

    // Income per earning place: what its pile took, averaged over the seeds, and per minute
    // from its first payment, so a ride that opens late is judged on the time it had.
    struct Place {
        std::string name;
        double total = 0;
        double perMinute = 0;
        int seeds = 0;
    };
    std::map<int, Place> places;
    for (const SeedRun& run : runs)
        for (const auto& [id, name] : run.pileNames) {
            // Made before the check for records, so a place without any still gets a line. Its
            // seeds then stays 0, hence the max with 1 before the division below.
            Place& place = places[id];
            place.name = name;
            if (run.minutes.empty()) continue;
            auto paidAt = [id = id](const SeedRun::Minute& m) {
                auto it = m.paidByPile.find(id);
                return it == m.paidByPile.end() ? 0LL : it->second;
            };
            const long long total = paidAt(run.minutes.back());
            auto first = std::find_if(run.minutes.begin(), run.minutes.end(), [&](const SeedRun::Minute& m) { return paidAt(m) > 0; });
            // Earning began within the minute before its first record that shows money.
            const int earningMinutes = first == run.minutes.end() ? 0 : run.minutes.back().minute - first->minute + 1;
            place.total += static_cast<double>(total);
            // With the first money at minute 5, the last record at minute 20 and 3200 paid in,
            // earningMinutes is 16 and 200 is added. A run where the place earned nothing adds 0
            // but still counts in seeds, which lowers the mean.
            place.perMinute += earningMinutes > 0 ? static_cast<double>(total) / earningMinutes : 0;
            ++place.seeds;
        }
    if (!places.empty()) {
        out << "Income per earning place (mean over seeds: money paid in, per minute since its first payment):\n";
        for (const auto& [id, place] : places) {
            char line[512];
            const std::string name = place.name + " (" + std::to_string(id) + ")";
            const double n = std::max(1, place.seeds);
            std::snprintf(line, sizeof line, "  %-*s %10.0f  %8.1f/min\n", width, name.c_str(), place.total / n, place.perMinute / n);
            out << line;
        }
    }

    // Cleared by the first pad that some seed left shut, so the closing line and a NOT OPENED line
    // can't both appear in one summary.
    bool allOpened = true;
    for (const PadAcrossSeeds& p : pads) {
        if (p.shutSeeds.empty()) continue;
        allOpened = false;
        out << "NOT OPENED: " << p.name << " (" << p.id << ") stayed shut for seed" << (p.shutSeeds.size() > 1 ? "s" : "");
        // Seeds that listed the pad as shut come first, followed by those that never listed it, so
        // the numbers are not necessarily in ascending order.
        for (std::size_t i = 0; i < p.shutSeeds.size(); ++i) out << (i ? ", " : " ") << p.shutSeeds[i];
        out << "\n";
    }
    if (allOpened && !pads.empty()) out << "Every pad opened for every seed.\n";
}

}  // namespace app

// The health samples a soak reads: on the level of price-pad openings the park grows as pads
// are bought and chained pads come up, and the money it holds must still only move by what
// visitors paid in.

#include "tests/app/sim/LevelRuns.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace app {
namespace {

class HealthSamplesTest : public test::LevelRuns {
protected:
    HealthSamplesTest() : LevelRuns("UnlockTest", 1) {}

    struct Sample {
        long long seconds, held, paid;
    };
    // One run with these input steps and a sample every simulated second.
    std::vector<Sample> RunSampled(double seconds, const std::string& input) {
        std::ofstream(dir / "input.json") << input;
        SimOptions o;
        o.seconds = seconds;
        o.game.level = "UnlockTest";
        o.game.savePath = (dir / "save.db").string();
        o.game.seed = 1;
        o.inputPath = (dir / "input.json").string();
        o.samplesPath = (dir / "samples.txt").string();
        EXPECT_EQ(RunSim(o), 0);
        std::ifstream in(dir / "samples.txt");
        std::vector<Sample> out;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            long long objects = 0, pool = 0, rss = 0;
            Sample s{};
            fields >> s.seconds >> objects >> pool >> rss >> s.held >> s.paid;
            out.push_back(s);
        }
        return out;
    }
};

// Buying the carousel and working the desk and the carousel until the walk-through brings up
// the first seat pad, which stays for sale: a pad that comes up holds nothing paid, and the
// money held moves only by what visitors paid in, up to the end and across a restart.
TEST_F(HealthSamplesTest, MoneyHeldMovesOnlyByWhatVisitorsPaidWhilePadsComeUpAndOverARestart) {
    const std::vector<Sample> first =
        RunSampled(50, R"([{"at": 1, "walkTo": 3000}, {"at": 8, "walkTo": 525}, {"at": 22, "walkTo": 740}])");
    ASSERT_GE(first.size(), 2u);
    const long long base = first.front().held - first.front().paid;
    for (const Sample& s : first) EXPECT_EQ(s.held - s.paid, base) << "at " << s.seconds << " s";
    EXPECT_GT(first.back().paid, 0);

    const std::vector<Sample> again = RunSampled(1, "[]");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front().held, first.back().held);
}

}  // namespace
}  // namespace app

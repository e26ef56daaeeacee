// The timeline of a headless run against the save it leaves behind.

#include "app/sim/SimCommand.h"
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only SetUp empties the directory, so a test may call Run more than once and have each run
// continue from the last one's save.
class TimelineTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("idlepark-timeline-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the level on autopilot and returns the timeline's records in file order, one JSON
    // value per line.
    std::vector<json> Run(double seconds) {
        SimOptions o;
        o.seconds = seconds;
        o.game.level = "UnlockTest";
        o.game.savePath = (dir / "save.db").string();
        o.game.seed = 3;
        o.autopilot = true;
        o.timelinePath = (dir / "timeline").string();
        // EXPECT, because ASSERT returns without a value and would not compile in a function that
        // returns one.
        EXPECT_EQ(RunSim(o), 0);
        std::vector<json> records;
        std::ifstream in(dir / "timeline");
        for (std::string line; std::getline(in, line);) records.push_back(json::parse(line));
        return records;
    }
};

TEST_F(TimelineTest, TheLastRecordAgreesWithTheSaveAndNoMoneyIsMadeOrLostBetweenMinutes) {
    const std::vector<json> records = Run(150);
    ASSERT_FALSE(records.empty());
    const json& end = records.back();
    ASSERT_TRUE(end.contains("end"));

    std::vector<int> minutes;
    std::set<int> pads, opened;
    // Money paid in is added to what is held, so the difference must not move: 100 held with 0
    // paid in, then 130 with 30, both leave 100.
    std::optional<long long> heldLessPaid;  // the first summary's
    for (const json& r : records) {
        if (r.contains("pad")) pads.insert(r["pad"].get<int>());
        if (r.contains("opened")) opened.insert(r["opened"].get<int>());
        // Records of pads and openings carry no totals to balance.
        if (!r.contains("minute") && !r.contains("end")) continue;
        if (r.contains("minute")) minutes.push_back(r["minute"]);
        const long long balance = r["held"].get<long long>() - r["paidIn"].get<long long>();
        if (!heldLessPaid) heldLessPaid = balance;
        EXPECT_EQ(balance, *heldLessPaid) << r.dump();
    }
    // 150 seconds pass the marks at 0, 60 and 120 seconds.
    EXPECT_EQ(minutes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pads.size(), 9u);
    EXPECT_FALSE(opened.empty()) << "the pilot buys pads";

    eng::Log log;
    // Opens only because RunSim has already let go of the save.
    eng::SqliteStore save(dir / "save.db", log);
    EXPECT_EQ(end["wallet"], save.GetInt("money", -1));
    std::set<int> openInSave;
    // A stored 0 marks a pad as open; the default of -1 keeps pads with no entry from counting.
    for (int pad : pads)
        if (save.GetInt(std::to_string(pad), -1) == 0) openInSave.insert(pad);
    EXPECT_EQ(opened, openInSave);
    EXPECT_EQ(end["padsOpen"], opened.size());
    long long piles = 0;
    for (const auto& [id, paid] : end["piles"].items()) piles += paid.get<long long>();
    EXPECT_EQ(piles, end["paidIn"]);
}

// A second run on the same save finds the pads opened before as open from its first look.
TEST_F(TimelineTest, PadsOpenedOnAnEarlierRunAreOpenAtTheStartOfTheNext) {
    std::set<int> before;
    for (const json& r : Run(40))
        if (r.contains("opened")) before.insert(r["opened"].get<int>());
    ASSERT_FALSE(before.empty());
    std::set<int> atStart;
    // Openings from the first second only, so a pad the pilot buys later in this run is not
    // mistaken for a restored one.
    for (const json& r : Run(2))
        if (r.contains("opened") && r["t"].get<double>() < 1) atStart.insert(r["opened"].get<int>());
    EXPECT_EQ(atStart, before);
}

}  // namespace
}  // namespace app

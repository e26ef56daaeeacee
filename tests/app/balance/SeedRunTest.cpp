/*
 * Feeds small hand-written timelines, one JSON record per line, to ReadTimeline and checks the
 * SeedRun that comes back. Each test passes its text through the fixture, which writes it to a
 * temporary file and parses that file as seed 4. The first three tests check pads, minutes and
 * waits from well-formed text, and the last expects an exception for each malformed one.
 */
#include "app/balance/SeedRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;

class SeedRunTest : public ::testing::Test {
protected:
    fs::path file;
    void SetUp() override {
        // The process id keeps test processes running at the same time off each other's file;
        // tests within one process reuse the name.
        file = fs::temp_directory_path() / ("idlepark-seedrun-" + std::to_string(::getpid()) + ".timeline");
    }
    void TearDown() override { fs::remove(file); }
    SeedRun Read(const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadTimeline opens it.
        std::ofstream(file) << text;
        return ReadTimeline(file.string(), 4);
    }
};

// Two pads; the second opens last at 300 s. Nothing is affordable from 30 to 150 s (two
// minutes) and again from 200 s, but that second stretch ends when the park is complete.
constexpr const char* kTwoPads = R"({"t":0.017,"pile":530,"name":"DeskMoneyPile"}
{"t":0.017,"pad":10,"name":"First","price":30}
{"t":0.017,"pad":11,"name":"Second","price":500}
{"t":0.017,"affordable":true}
{"t":0.017,"minute":0,"wallet":40,"held":40,"paidIn":0,"padsOpen":0,"piles":{}}
{"t":20,"opened":10}
{"t":30,"affordable":false}
{"t":60,"minute":1,"wallet":10,"held":70,"paidIn":30,"padsOpen":1,"piles":{"530":30}}
{"t":150,"affordable":true}
{"t":200,"affordable":false}
{"t":300,"opened":11}
{"t":400,"end":true,"wallet":5,"held":600,"paidIn":560,"padsOpen":2,"piles":{"530":560}}
)";

TEST_F(SeedRunTest, ReadsPadsMinutesAndTheLongestWaitWhileSomethingIsForSale) {
    const SeedRun run = Read(kTwoPads);
    EXPECT_EQ(run.seed, 4u);
    ASSERT_EQ(run.pads.size(), 2u);
    EXPECT_EQ(run.pads[1].name, "Second");
    EXPECT_EQ(run.pads[1].price, 500);
    EXPECT_DOUBLE_EQ(*run.pads[0].openedAt, 20);
    EXPECT_DOUBLE_EQ(*run.AllOpenAt(), 300);
    // Only the records with a "minute" key count here; the end record at 400 s adds none.
    ASSERT_EQ(run.minutes.size(), 2u);
    EXPECT_EQ(run.minutes[1].paidByPile.at(530), 30);
    EXPECT_EQ(run.endWallet, 5);
    EXPECT_EQ(run.endPadsOpen, 2);
    EXPECT_EQ(run.pileNames.at(530), "DeskMoneyPile");

    const SeedRun::Wait longest = run.LongestWait();
    EXPECT_DOUBLE_EQ(longest.from, 30);
    // 150 - 30 = 120 beats the second stretch, 300 - 200 = 100. Counted to the end of the run,
    // that one would be 200 and would win.
    EXPECT_DOUBLE_EQ(longest.seconds, 120);
    // The stretch after 200 s counts only up to the last opening, not to the run's end.
    EXPECT_DOUBLE_EQ(run.WaitingWithin(180, 400), 100);
}

TEST_F(SeedRunTest, AWaitStillGoingWhenTheRunEndsCountsToTheEndAndAShutPadLeavesTheParkIncomplete) {
    const SeedRun run = Read(R"({"t":0,"pad":10,"name":"First","price":30}
{"t":0,"affordable":false}
{"t":0,"minute":0,"wallet":0,"held":0,"paidIn":0,"padsOpen":0,"piles":{}}
{"t":90,"end":true,"wallet":20,"held":20,"paidIn":20,"padsOpen":0,"piles":{}}
)");
    EXPECT_FALSE(run.AllOpenAt());
    EXPECT_FALSE(run.pads[0].openedAt);
    // With no last opening to stop at, the wait runs from 0 s to the end record at 90 s.
    EXPECT_DOUBLE_EQ(run.LongestWait().seconds, 90);
}

TEST_F(SeedRunTest, APadSaysWhatItSellsAndAnOlderTimelineWithoutItStillReads) {
    const SeedRun run = Read(R"({"t":0,"pad":10,"name":"First","price":30,"sells":"seat"}
{"t":0,"pad":11,"name":"Second","price":50}
{"t":90,"end":true,"wallet":20,"held":20,"paidIn":20,"padsOpen":0,"piles":{}}
)");
    ASSERT_EQ(run.pads.size(), 2u);
    EXPECT_EQ(run.pads[0].sells, "seat");
    EXPECT_EQ(run.pads[1].sells, "");
}

TEST_F(SeedRunTest, ABadOrCutShortTimelineNamesTheFileAndLine) {
    struct Case {
        std::string text;
        std::string says;
    };
    // Line numbers in the messages count from 1. The last case expects none, because its fault is
    // a record that never comes.
    const std::vector<Case> cases = {
        {"{\"t\":0,\"pad\":1,\"name\":\"A\",\"price\":3}\nnot json\n", ":2: not a timeline record"},
        {"{\"t\":0,\"pad\":1,\"name\":\"A\",\"price\":\"cheap\"}\n", ":1: "},
        {"{\"t\":0,\"opened\":7}\n", ":1: pad 7 opened before it was listed"},
        {"{\"t\":0,\"minute\":0,\"wallet\":0,\"held\":0,\"paidIn\":0,\"padsOpen\":0,\"piles\":{}}\n", "no end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Read(c.text);
            ADD_FAILURE() << "read without complaint";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can only match at the start, so this checks that
            // the message begins with the file's path.
            EXPECT_EQ(what.rfind(file.string(), 0), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace app

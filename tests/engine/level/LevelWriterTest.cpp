/*
 * Checks the text WriteLevelText makes from a level, first character by character on a small
 * sample and then by parsing the shipped park's text back and comparing it with the source data.
 * ordered_json is used throughout because it keeps keys in file order.
 */
#include "engine/level/LevelWriter.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace eng::test {
namespace {

using nlohmann::ordered_json;

// A file that cannot be opened gives an empty string, which the parse in the caller rejects with
// an exception, so the test fails.
std::string ReadShipped(const std::string& relative) {
    std::ifstream in(SourcePath(relative));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LevelWriter, KeepsNumberArraysOnOneLineAndEverythingElseIndented) {
    // "mixed" and "names" show that one string puts an array on several lines; "rows" shows that
    // the rule applies to each inner array by itself.
    const ordered_json level = ordered_json::parse(R"({
        "format": 2, "scene": "S", "empty": [], "none": {},
        "objects": [{"id": 1, "position": [0, 1.5, -6], "names": ["a", "b"], "mixed": [1, "two"], "rows": [[0, 1], [2, 3]]}]
    })");
    EXPECT_EQ(WriteLevelText(level),
              "{\n"
              " \"format\": 2,\n"
              " \"scene\": \"S\",\n"
              " \"empty\": [],\n"
              " \"none\": {},\n"
              " \"objects\": [\n"
              "  {\n"
              "   \"id\": 1,\n"
              "   \"position\": [0, 1.5, -6],\n"
              "   \"names\": [\n"
              "    \"a\",\n"
              "    \"b\"\n"
              "   ],\n"
              "   \"mixed\": [\n"
              "    1,\n"
              "    \"two\"\n"
              "   ],\n"
              "   \"rows\": [\n"
              "    [0, 1],\n"
              "    [2, 3]\n"
              "   ]\n"
              "  }\n"
              " ]\n"
              "}");
}

// The shipped park written again is the same data in far fewer lines, with numbers spelt as
// the file spells them.
TEST(LevelWriter, TheShippedParkReadsBackAsTheSameData) {
    const std::string text = ReadShipped("levels/IdleBase.json");
    const ordered_json park = ordered_json::parse(text);
    const std::string written = WriteLevelText(park);
    EXPECT_EQ(ordered_json::parse(written), park);
    EXPECT_EQ(park.dump(1), ordered_json::parse(written).dump(1)) << "the same keys in the same order";
    const auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // Counts line breaks: a source with 400 must come out with fewer than 300.
    EXPECT_LT(lines(written), lines(text) * 3 / 4);
}

}  // namespace
}  // namespace eng::test

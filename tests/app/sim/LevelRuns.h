#pragma once

#include "app/sim/SimCommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace app::test {

// Headless runs of one shipped level on one save that outlives each run, as a player's does
// across restarts. The folder is per process: other checkouts may run the same test at once.
class LevelRuns : public ::testing::Test {
protected:
    LevelRuns(std::string level, std::uint64_t seed) : level_(std::move(level)), seed_(seed) {}

    std::filesystem::path dir;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("idlepark-sim-" + level_ + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One run with these input steps; returns its report.
    nlohmann::json Run(double seconds, const std::string& input) {
        std::ofstream(dir / "input.json") << input;
        SimOptions o;
        o.seconds = seconds;
        o.game.level = level_;
        o.game.savePath = (dir / "save.db").string();
        o.game.seed = seed_;
        o.inputPath = (dir / "input.json").string();
        o.reportPath = (dir / "report.json").string();
        EXPECT_EQ(RunSim(o), 0);
        std::ifstream in(dir / "report.json");
        return nlohmann::json::parse(in);
    }

    // The report's entry for an object, or null when the report has none.
    static nlohmann::json Object(const nlohmann::json& report, int id) {
        for (const auto& o : report["objects"])
            if (o["id"] == id) return o;
        return {};
    }

private:
    std::string level_;
    std::uint64_t seed_;
};

}  // namespace app::test

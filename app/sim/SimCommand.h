#pragma once

#include "app/GameSetup.h"

#include <nlohmann/json.hpp>

#include <string>

namespace app {

struct SimOptions {
    GameOptions game;  // an empty savePath: a new park on a save of its own
    double seconds = 0;       // [Units: s] simulated time to run [Limit: >= 0]
    std::string inputPath;    // timed input steps, or empty
    std::string reportPath;   // where the JSON report goes, or empty
    bool autopilot = false;   // a computer player steers, after any input steps
    std::string samplesPath;  // one line of park health per simulated minute goes here, or empty
    std::string timelinePath; // how the park grew (see Timeline.h) goes here, or empty
    // [Units: s] Time away played at start, before `seconds` of play: the keeper stands still
    // and nothing is input, as when the player comes back; capped as a start caps it. < 0: none.
    long long awaySeconds = -1;
};

// Every text label's text by its object's name: the report's "texts" (play's report too).
void CollectTexts(eng::Runtime& runtime, nlohmann::json& texts);

struct InputDriver;
// Input steps reach the game through the same joystick and pointer state the window feeds.
InputDriver MakeInputDriver(eng::Runtime& runtime);

// Runs the game headless at a fixed 1/60 s frame time, on `game.savePath`, or without one on
// a new save in a temporary folder of its own that goes with the run. Returns the process
// exit status: 0; 2 for a bad level, input file or save path, or no temporary folder (with
// the reason on stderr); 130 when Ctrl-C ended it (after the frame it fell in, with the
// report of what ran).
int RunSim(const SimOptions& options);

}  // namespace app

#pragma once

#include "app/GameSetup.h"

#include <string>

namespace app {

struct PlayOptions {
    GameOptions game;
    int width = 1280;             // [Units: px] window size [Limit: > 0]
    int height = 720;             // [Units: px] [Limit: > 0]
    bool fullscreen = false;
    std::string screenshotPath;   // write the picture of the last frame here, then exit
    int frames = 0;               // [Limit: >= 0] frames to run before exiting; 0 runs until closed
    bool stats = false;           // print frame-time percentiles and draw calls at exit
    std::string recordPath;       // write the session's input here, in the --input format
    std::string reportPath;       // at exit, write sim's report of the park here, with the last frame's layout
    bool fixedStep = false;       // 1/60 s per frame whatever the clock says (implied by --screenshot and --record)
    bool autopilot = false;       // a computer player steers; the person's stick is overridden
};

// Reads "WxH" (both > 0); false for anything else.
bool ParseWindowSize(const std::string& text, int& width, int& height);

// Opens the window and plays. Returns the process exit status: 0; 1 when no window or GL 3.3
// context can be had (or the picture cannot be written); 2 for a bad level, save path or option.
int RunPlay(const PlayOptions& options);

}  // namespace app

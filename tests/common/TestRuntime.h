#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace eng::test {

// A runtime with a fixed seed and an in-memory store, stepping at the headless frame time.
class TestRuntime {
public:
    explicit TestRuntime(std::uint64_t seed = 1) : runtime(seed) {}

    Runtime runtime;

    Scene& scene() { return runtime.scene(); }
    Log& log() { return runtime.log(); }
    void Frames(int n) { runtime.RunFrames(n); }
    void Seconds(double s) { runtime.RunFor(s); }
    std::uint64_t frame() { return runtime.time().frameCount(); }

    // Steps frames until `pred` holds, testing before each frame; false when it still does
    // not hold after `seconds` of headless frames.
    bool RunUntil(const std::function<bool()>& pred, double seconds) {
        const int frames = static_cast<int>(seconds * 60) + 1;
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }

    // Builds a level from inline JSON; throws LevelError on bad data.
    void LoadLevel(const nlohmann::json& level, const std::string& file = "test.json") {
        LevelLoader::LoadJson(runtime, level, file);
    }
    // Loads levels by name from the repository's levels/ folder.
    void UseLevelsFolder() { LevelLoader::Install(runtime, std::string(IDLEPARK_SOURCE_DIR) + "/levels"); }
};

// The repository root, for tests that read shipped files.
inline std::string SourcePath(const std::string& relative) { return std::string(IDLEPARK_SOURCE_DIR) + "/" + relative; }

}  // namespace eng::test

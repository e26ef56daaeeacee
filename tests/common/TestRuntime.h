#pragma once

#include "engine/core/Runtime.h"
#include "engine/level/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"

#include <nlohmann/json.hpp>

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

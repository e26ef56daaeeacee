#include "app/GameSetup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"
#include "engine/store/SqliteStore.h"
#include "game/GameModule.h"

#include <cstdlib>

namespace app {

std::string DefaultLevelsDir() {
    if (const char* env = std::getenv("IDLEPARK_LEVELS"); env && *env) return env;
    return IDLEPARK_LEVELS_DIR;
}

void RegisterAllComponents(eng::Runtime& runtime) { game::RegisterAllComponents(runtime.registry()); }

std::unique_ptr<eng::Runtime> CreateGame(const GameOptions& options) {
    auto runtime = std::make_unique<eng::Runtime>(options.seed);
    RegisterAllComponents(*runtime);
    const std::string savePath = options.savePath.empty() ? eng::SqliteStore::DefaultPath().string() : options.savePath;
    runtime->SetStore(std::make_unique<eng::SqliteStore>(savePath, runtime->log()));
    if (options.beforeLoad) options.beforeLoad(*runtime);
    eng::LevelLoader::Install(*runtime, options.levelsDir.empty() ? DefaultLevelsDir() : options.levelsDir);
    runtime->LoadScene(options.level);
    return runtime;
}

}  // namespace app

#include "app/GameSetup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/store/SqliteStore.h"
#include "game/GameModule.h"

#include <cstdlib>

namespace app {

std::string DefaultLevelsDir() {
    if (const char* env = std::getenv("IDLEPARK_LEVELS"); env && *env) return env;
    return IDLEPARK_LEVELS_DIR;
}

std::filesystem::path DefaultCacheDir() {
    if (const char* env = std::getenv("XDG_CACHE_HOME"); env && *env) return std::filesystem::path(env) / "idlepark";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "idlepark";
    return {};
}

void RegisterAllComponents(eng::Runtime& runtime) { game::RegisterAllComponents(runtime.registry()); }

std::unique_ptr<eng::Runtime> CreateGame(const GameOptions& options) {
    auto runtime = std::make_unique<eng::Runtime>(options.seed);
    RegisterAllComponents(*runtime);
    const std::string savePath = options.savePath.empty() ? eng::SqliteStore::DefaultPath().string() : options.savePath;
    runtime->SetStore(std::make_unique<eng::SqliteStore>(savePath, runtime->log()));
    runtime->System<eng::NavigationWorld>().SetBakeCacheFolder(options.cacheDir ? *options.cacheDir : DefaultCacheDir());
    if (options.beforeLoad) options.beforeLoad(*runtime);
    eng::LevelLoader::Install(*runtime, options.levelsDir.empty() ? DefaultLevelsDir() : options.levelsDir);
    runtime->LoadScene(options.level);
    return runtime;
}

}  // namespace app

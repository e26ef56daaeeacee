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

std::vector<std::string> StoreMessages::Take(const eng::Log& log) {
    const auto& entries = log.entries();
    if (seen_ > entries.size()) seen_ = 0;  // the log was cleared
    std::vector<std::string> messages;
    for (; seen_ < entries.size(); ++seen_)
        if (entries[seen_].text.rfind(eng::SqliteStore::kMessagePrefix, 0) == 0) messages.push_back(entries[seen_].text);
    return messages;
}

bool StoreMessages::SaysSavingWorks(const std::string& message) {
    return message.find("saving works again") != std::string::npos;
}

bool StoreMessages::SaysSavingFails(const std::string& message) {
    return !SaysSavingWorks(message) && message.find("failed") != std::string::npos;
}

std::string StoreMessages::ShortNotice(const std::string& message) {
    if (SaysSavingWorks(message)) return "Saving works again";
    if (message.find("moved it aside") != std::string::npos) return "The save could not be read: it was set aside and a new park started";
    if (message.find("while the game ran") != std::string::npos)
        return "Another program changed the save file - the game wrote your park again";
    if (message.find("the disk is full") != std::string::npos)
        return "Saving failed: the disk is full - the game keeps your progress and tries again";
    if (SaysSavingFails(message)) return "Saving failed - the game keeps your progress and tries again";
    return "Save: " + message.substr(0, message.find(';'));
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

/*
 * Builds a playable runtime from a set of options, and finds and checks the paths it needs.
 * CreateGame runs CheckGameOptions first, so a bad level name or save path stops it before a
 * runtime or a store exists; both fill in an empty option with the same defaults. StoreMessages
 * stands apart: it picks the store's lines out of the log by their prefix and sorts them by
 * phrases in their text, so those phrases have to match the store's wording.
 */
#include "app/GameSetup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/level/LevelLoader.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/store/SqliteStore.h"
#include "game/GameModule.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace app {

std::string DefaultLevelsDir() {
    if (const char* env = std::getenv("IDLEPARK_LEVELS"); env && *env) return env;
    return IDLEPARK_LEVELS_DIR;
}

std::string LevelNames(const std::string& levelsDir) {
    namespace fs = std::filesystem;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so an empty string.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(levelsDir, ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return joined;
}

std::string CheckLevelName(const std::string& levelsDir, const std::string& level) {
    namespace fs = std::filesystem;
    const std::string file = eng::LevelLoader::Resolve(levelsDir, level);
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return {};
    // When Resolve gives anything but levelsDir/level.json, the message names that file alone,
    // without listing the folder's levels.
    if (file != levelsDir + "/" + level + ".json") return "--level: no level file " + file;
    const std::string there = LevelNames(levelsDir);
    return "--level: no level " + level + " in " + levelsDir + (there.empty() ? " (it holds no levels)" : "; the levels there: " + there);
}

std::filesystem::path DefaultSavePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The store ignores a relative XDG_DATA_HOME, as the XDG rules say; so does this check.
    const bool xdgUsable = xdg && *xdg && std::filesystem::path(xdg).is_absolute();
    // An empty HOME counts as unset, and a relative XDG_DATA_HOME such as "data" does not help
    // without it.
    if (!xdgUsable && !(home && *home))
        throw std::runtime_error("no place for the save: neither HOME nor XDG_DATA_HOME is set; set one of them, or give --save FILE");
    return eng::SqliteStore::DefaultPath();
}

std::string CheckGameOptions(const GameOptions& options) {
    const std::string levelsDir = options.levelsDir.empty() ? DefaultLevelsDir() : options.levelsDir;
    if (std::string problem = CheckLevelName(levelsDir, options.level); !problem.empty()) return problem;
    std::string savePath = options.savePath;
    if (savePath.empty()) {
        try {
            savePath = DefaultSavePath().string();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }
    std::error_code ec;
    // The store would only say it cannot open a database there.
    if (std::filesystem::is_directory(savePath, ec))
        return "the save " + savePath + " is a folder, not a file; give --save the path of a file (made when missing)";
    return {};
}

std::vector<std::string> StoreMessages::Take(const eng::Log& log) {
    const auto& entries = log.entries();
    // seen_ counts every entry looked at, not only the store's. With seen_ at 10 and 3 entries in
    // the log, reading starts over at 0.
    if (seen_ > entries.size()) seen_ = 0;  // the log was cleared
    std::vector<std::string> messages;
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    for (; seen_ < entries.size(); ++seen_)
        if (entries[seen_].text.rfind(eng::SqliteStore::kMessagePrefix, 0) == 0) messages.push_back(entries[seen_].text);
    return messages;
}

bool StoreMessages::SaysSavingWorks(const std::string& message) {
    return message.find("saving works again") != std::string::npos;
}

bool StoreMessages::SaysSavingFails(const std::string& message) {
    // A message holding both phrases counts as a recovery, so none is both.
    return !SaysSavingWorks(message) && message.find("failed") != std::string::npos;
}

// The first match wins, so order matters: the full disk is tested before the general failure,
// which would otherwise take a message that also says "failed".
std::string StoreMessages::ShortNotice(const std::string& message) {
    if (SaysSavingWorks(message)) return "Saving works again";
    if (message.find("moved it aside") != std::string::npos) return "The save could not be read: it was set aside and a new park started";
    if (message.find("while the game ran") != std::string::npos)
        return "Another program changed the save file - the game wrote your park again";
    if (message.find("the disk is full") != std::string::npos)
        return "Saving failed: the disk is full - the game keeps your progress and tries again";
    if (SaysSavingFails(message)) return "Saving failed - the game keeps your progress and tries again";
    // "a; b" becomes "Save: a"; without a semicolon find returns npos and the whole message stays.
    return "Save: " + message.substr(0, message.find(';'));
}

std::filesystem::path DefaultCacheDir() {
    if (const char* env = std::getenv("XDG_CACHE_HOME"); env && *env) return std::filesystem::path(env) / "idlepark";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "idlepark";
    return {};
}

void RegisterAllComponents(eng::Runtime& runtime) { game::RegisterAllComponents(runtime.registry()); }

std::unique_ptr<eng::Runtime> CreateGame(const GameOptions& options) {
    if (const std::string problem = CheckGameOptions(options); !problem.empty()) throw std::runtime_error(problem);
    const std::string levelsDir = options.levelsDir.empty() ? DefaultLevelsDir() : options.levelsDir;
    const std::string savePath = options.savePath.empty() ? DefaultSavePath().string() : options.savePath;
    auto runtime = std::make_unique<eng::Runtime>(options.seed);
    RegisterAllComponents(*runtime);
    // The store is given the runtime's own log, so passing that log to StoreMessages::Take finds
    // its messages.
    runtime->SetStore(std::make_unique<eng::SqliteStore>(savePath, runtime->log()));
    // Only an unset cacheDir falls back to the default; a set but empty one is passed on as it is.
    runtime->System<eng::NavigationWorld>().SetBakeCacheFolder(options.cacheDir ? *options.cacheDir : DefaultCacheDir());
    if (options.beforeLoad) options.beforeLoad(*runtime);
    eng::LevelLoader::Install(*runtime, levelsDir);
    runtime->LoadScene(options.level);
    return runtime;
}

}  // namespace app

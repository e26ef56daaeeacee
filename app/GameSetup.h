#pragma once

#include "engine/core/Runtime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct GameOptions {
    std::string level = "Startup";  // a level name in the levels folder, or a path to a .json file
    std::string savePath;           // empty: the default save file of this user
    std::uint64_t seed = 0;
    std::string levelsDir;          // empty: the levels folder this build was made from
    // Where baked navigation meshes are kept between starts; unset: the user's cache folder
    // (XDG_CACHE_HOME, else ~/.cache), an empty path: no cache.
    std::optional<std::filesystem::path> cacheDir;
    // Runs after the store opens and before the first scene loads: where a window installs its
    // sound device, rumble and display size, which the scene's first OnCreate may already use.
    std::function<void(eng::Runtime&)> beforeLoad;
};

// Where levels are read from unless a command line says otherwise.
std::string DefaultLevelsDir();

// The names of the levels in `levelsDir`, sorted and joined by ", "; "" when it holds none.
std::string LevelNames(const std::string& levelsDir);

// "" when `level` (a name in `levelsDir`, or a path to a .json file) is a file, or what to
// say instead: for a name, the names the folder has.
std::string CheckLevelName(const std::string& levelsDir, const std::string& level);

// The player's own save: $XDG_DATA_HOME/idlepark/save.db, else ~/.local/share/idlepark/save.db.
// With neither variable set there is no such place, and a save made in whatever folder the
// game was started from would be lost to the next start: std::runtime_error saying so.
std::filesystem::path DefaultSavePath();

// "" when the level and the save can be used, or what is wrong: the checks CreateGame makes
// first, for a command to make before it opens a window or a sound device.
std::string CheckGameOptions(const GameOptions& options);

// A runtime with every component type registered, the save store open and levels loadable by
// name; the first scene is loaded (LevelError when it is bad). The level's name and the save's
// path are checked before anything else runs, std::runtime_error with the reason.
std::unique_ptr<eng::Runtime> CreateGame(const GameOptions& options);

// The save store's messages (moved aside, saving failed, saving works again) are for the person
// at the machine, not only for the report: hands each on once, in order.
class StoreMessages {
public:
    std::vector<std::string> Take(const eng::Log& log);

    // What the window shows for one message: a few words, the log has the details.
    static std::string ShortNotice(const std::string& message);
    // Whether a message starts a spell of failing saves, or ends one.
    static bool SaysSavingFails(const std::string& message);
    static bool SaysSavingWorks(const std::string& message);

private:
    std::size_t seen_ = 0;
};

// The user's cache folder for the game (empty when neither XDG_CACHE_HOME nor HOME is set).
std::filesystem::path DefaultCacheDir();

// Every component type of the engine and the game.
void RegisterAllComponents(eng::Runtime& runtime);

}  // namespace app

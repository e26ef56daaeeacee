// Level files as a careless editor or an attacker might write them: every input either loads
// or is refused with a LevelError; anything else (a crash, a sanitizer report, another
// exception) is a fault.
#include "app/GameSetup.h"
#include "engine/level/LevelLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::Runtime runtime(1);
    app::RegisterAllComponents(runtime);
    try {
        const nlohmann::json level = eng::LevelLoader::ParseJsonText(text, "fuzz.json");
        eng::LevelLoader::LoadJson(runtime, level, "fuzz.json");
    } catch (const eng::LevelError&) {
    }
    return 0;
}

// Input step files for `sim --input`: parsed or refused with a message, never a crash.
#include "app/sim/InputScript.h"
#include "engine/level/LevelLoader.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        app::InputScript::Parse(eng::LevelLoader::ParseJsonText(text, "fuzz.json"), "fuzz.json");
    } catch (const std::runtime_error&) {  // LevelError is one
    }
    return 0;
}

// Whatever bytes sit at the save path: the store opens them, refuses them or moves them aside,
// and a store that opened reads and writes without a crash.
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("idlepark-fuzz-save-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    const fs::path save = dir / "save.db";
    {
        std::ofstream out(save, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    eng::Log log;
    try {
        eng::SqliteStore store(save, log);
        for (const auto& [key, value] : store.All()) store.GetInt(key, 0);
        store.SetInt("money", 5);
        if (store.GetInt("money", 0) != 5) __builtin_trap();
    } catch (const std::runtime_error&) {  // refused, in use, or not openable: all said in words
    }
    return 0;
}

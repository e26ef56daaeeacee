// The park's own components with absurd field values: the input picks components of the shipped
// park, one numeric field of each and a value for it (a boundary or the raw bits), and the park
// is loaded and played for a few seconds. Every input either loads and plays or is refused
// with a LevelError; a crash, a sanitizer report or another exception is a fault. With
// IDLEPARK_FUZZ_SHOW set, each input prints the edits it makes (to read a crash's input).
#include "app/GameSetup.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelLoader.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <iterator>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// [Units: frames] Three seconds of play: every component has started, run its first routines
// and been through many frames with the value.
constexpr int kFramesPlayed = 180;
// Edits one input makes at most.
constexpr std::size_t kMaxEdits = 8;

enum class Kind { Bool, Int, Number, Numbers };
struct FieldInfo {
    std::string name;
    Kind kind;
    int count;  // numbers in a vector field
};

// The numeric and true-or-false fields of a component, by name, as the loader binds them.
class FieldLister : public eng::FieldBinder {
public:
    std::vector<FieldInfo> fields;

protected:
    void OnBool(const char* n, bool&) override { fields.push_back({n, Kind::Bool, 1}); }
    void OnInt(const char* n, int&) override { fields.push_back({n, Kind::Int, 1}); }
    void OnFloat(const char* n, float&) override { fields.push_back({n, Kind::Number, 1}); }
    void OnDouble(const char* n, double&) override { fields.push_back({n, Kind::Number, 1}); }
    void OnFloats(const char* n, float*, int, int maxCount) override { fields.push_back({n, Kind::Numbers, maxCount}); }
    void OnString(const char*, std::string&) override {}
    void OnQuat(const char*, eng::Quat&) override {}
    void OnEnum(const char*, int&, const std::vector<std::pair<const char*, int>>*) override {}
    void OnObject(const char*, eng::Ref<eng::SceneObject>&) override {}
    void OnTransform(const char*, eng::Ref<eng::Transform>&) override {}
    void OnComponent(const char*, eng::ComponentSlot&) override {}
    void OnTemplate(const char*, eng::TemplateRef&) override {}
    void OnJson(const char*, json&) override {}
    void OnList(const char*, eng::ListSlot&) override {}
    void OnStruct(const char*, eng::StructSlot&) override {}
};

struct Target {
    json::json_pointer entry;  // the component's entry in the level
    std::vector<FieldInfo> fields;
};

struct Park {
    json level;
    std::vector<Target> targets;
};

void Collect(const json& node, const json::json_pointer& at, const eng::ComponentRegistry& registry, std::vector<Target>& out) {
    if (node.is_object()) {
        if (auto c = node.find("components"); c != node.end() && c->is_array()) {
            for (std::size_t i = 0; i < c->size(); ++i) {
                const json& entry = (*c)[i];
                if (!entry.contains("type") || !entry["type"].is_string()) continue;
                auto component = registry.Create(entry["type"].get<std::string>());
                if (!component) continue;
                FieldLister lister;
                component->Fields(lister);
                if (!lister.fields.empty()) out.push_back({at / "components" / i, std::move(lister.fields)});
            }
        }
        for (auto it = node.begin(); it != node.end(); ++it)
            if (it.key() != "components") Collect(it.value(), at / it.key(), registry, out);
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) Collect(node[i], at / i, registry, out);
    }
}

const Park& ThePark() {
    static const Park park = [] {
        Park p;
        std::ifstream in(app::DefaultLevelsDir() + "/IdleBase.json");
        std::stringstream text;
        text << in.rdbuf();
        p.level = json::parse(text.str());
        eng::Runtime runtime(1);
        app::RegisterAllComponents(runtime);
        Collect(p.level, json::json_pointer(), runtime.registry(), p.targets);
        return p;
    }();
    return park;
}

// A value for one number: a boundary a careless level might hold, or the raw bits read as a
// float (any float, NaN and infinity aside, which JSON cannot hold).
json Value(Kind kind, std::uint8_t pick, std::uint32_t bits) {
    static const double kBoundaries[] = {0, -1, 1, 0.5, -0.5, 1e-30, 1e30, -1e30, FLT_MAX, -FLT_MAX, INT_MAX, INT_MIN,
                                         1e6, -1e6, 60, 3600, 1e9, 2147483648.0, 0.016666, 89.99};
    if (kind == Kind::Bool) return (bits & 1) != 0;
    double v = 0;
    if (pick < std::size(kBoundaries) * 8) {
        v = kBoundaries[pick % std::size(kBoundaries)];
    } else {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v = std::isfinite(f) ? f : 0;
    }
    if (kind == Kind::Int) return static_cast<long long>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Park& park = ThePark();
    if (park.targets.empty()) return 0;
    json level = park.level;
    // Each edit: two bytes pick the component, one its field, one the value, four the bits.
    constexpr std::size_t kEditBytes = 8;
    for (std::size_t e = 0; e < kMaxEdits && (e + 1) * kEditBytes <= size; ++e) {
        const std::uint8_t* b = data + e * kEditBytes;
        const Target& target = park.targets[(b[0] | (b[1] << 8)) % park.targets.size()];
        const FieldInfo& field = target.fields[b[2] % target.fields.size()];
        std::uint32_t bits;
        std::memcpy(&bits, b + 4, sizeof bits);
        json value = Value(field.kind, b[3], bits);
        if (field.kind == Kind::Numbers) {
            json numbers = json::array();
            for (int i = 0; i < field.count; ++i) numbers.push_back(value);
            value = std::move(numbers);
        }
        level[target.entry / field.name] = value;
        if (std::getenv("IDLEPARK_FUZZ_SHOW"))
            std::fprintf(stderr, "fuzz_components: %s/%s = %s\n", target.entry.to_string().c_str(), field.name.c_str(),
                         value.dump().c_str());
    }

    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("idlepark-fuzz-components-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    std::ofstream(dir / "level.json") << level.dump();
    app::GameOptions options;
    options.level = (dir / "level.json").string();
    options.savePath = (dir / "save.db").string();
    options.cacheDir = fs::path();
    options.seed = 1;
    try {
        auto runtime = app::CreateGame(options);
        for (int frame = 0; frame < kFramesPlayed; ++frame) runtime->RunFrame();
    } catch (const eng::LevelError&) {
    }
    return 0;
}

#include "app/sim/Report.h"

#include "engine/animation/Animator.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UIImage.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"
#include "game/scenery/ObjectFader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {
// 64-bit FNV-1a: small, stable across platforms and runs.
class Hash {
public:
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001B3ull;
        }
    }
    void Int(long long v) { Bytes(&v, sizeof v); }
    void Text(const std::string& s) {
        Int(static_cast<long long>(s.size()));
        Bytes(s.data(), s.size());
    }
    std::string Hex() const {
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
        return buf;
    }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

// [Units: world units] Positions are compared at this resolution, so float noise below it
// cannot change a checksum.
constexpr double kPositionResolution = 1e-4;

long long Rounded(float v) { return std::llround(static_cast<double>(v) / kPositionResolution); }

// What a scenario check reads of one object: where it stands and faces, the state of every
// animator layer, and the fill of a fill image. None of it goes into the checksum, so
// checksums of runs from before these entries existed still compare.
nlohmann::json ObjectReport(eng::SceneObject& o) {
    const eng::Vec3 p = o.transform().position();
    const eng::Vec3 r = o.transform().eulerAngles();
    nlohmann::json entry = {{"id", o.id()},
                            {"name", o.name()},
                            {"active", o.activeSelf()},
                            {"position", {p.x, p.y, p.z}},
                            {"rotation", {r.x, r.y, r.z}}};
    if (const auto* animator = o.GetComponent<eng::Animator>()) {
        nlohmann::json layers = nlohmann::json::object();
        for (int i = 0; i < animator->layerCount(); ++i) {
            // A layer the controller leaves unnamed is listed by its index.
            const std::string& name = animator->LayerName(i);
            layers[name.empty() ? std::to_string(i) : name] = animator->CurrentStateName(i);
        }
        entry["animator"] = std::move(layers);
    }
    if (const auto* image = o.GetComponent<eng::UIImage>(); image && image->fillMethod != eng::FillMethod::None)
        entry["fillAmount"] = image->fillAmount();
    return entry;
}
}  // namespace

std::string SceneChecksum(eng::Runtime& runtime) {
    Hash h;
    for (eng::SceneObject* o : runtime.scene().objects()) {
        h.Int(o->id());
        h.Int(o->activeSelf() ? 1 : 0);
        const eng::Vec3 p = o->transform().position();
        h.Int(Rounded(p.x));
        h.Int(Rounded(p.y));
        h.Int(Rounded(p.z));
    }
    for (const auto& [key, value] : runtime.store().All()) {
        h.Text(key);
        h.Int(value);
    }
    return h.Hex();
}

nlohmann::json BuildReport(eng::Runtime& runtime, double seconds, const TextCollector& texts) {
    using nlohmann::json;
    json report;
    report["scene"] = runtime.scene().name();
    report["seconds"] = seconds;
    report["frames"] = runtime.time().frameCount();
    json log = json::array();
    for (const auto& e : runtime.log().entries())
        log.push_back({{"t", e.time}, {"level", eng::LogLevelName(e.level)}, {"text", e.text}});
    report["log"] = std::move(log);
    json store = json::object();
    for (const auto& [key, value] : runtime.store().All()) store[key] = value;
    report["store"] = std::move(store);
    json textMap = json::object();
    if (texts) texts(runtime, textMap);
    report["texts"] = std::move(textMap);
    json objects = json::array();
    for (eng::SceneObject* o : runtime.scene().objects()) objects.push_back(ObjectReport(*o));
    report["objects"] = std::move(objects);
    // Fading is drawing state only: it stays out of the checksum, so a scene that differs
    // only by where the camera stood compares equal.
    json faders = json::array();
    for (game::ObjectFader* f : runtime.scene().FindAll<game::ObjectFader>(true))
        faders.push_back({{"id", f->object().id()},
                          {"name", f->object().name()},
                          {"alpha", f->alpha()},
                          {"mode", f->transparent() ? "transparent" : "opaque"},
                          {"doFade", f->doFade}});
    report["faders"] = std::move(faders);
    report["checksum"] = SceneChecksum(runtime);
    return report;
}

nlohmann::json StatsReport(eng::Runtime& runtime, double simulatedSecondsPerWallSecond) {
    using nlohmann::json;
    const game::ParkStats& stats = game::ParkStats::Of(runtime);
    json rides = json::object();
    for (const auto& [name, ride] : stats.rides()) rides[name] = {{"boardings", ride.boardings}, {"runs", ride.runs}};
    json services = json::object();
    long long serviceBreakdowns = 0;
    for (const auto& [name, s] : stats.services()) {
        services[name] = {{"served", s.served},
                          {"boxesFromPlayer", s.boxesFromPlayer},
                          {"boxesFromWorkers", s.boxesFromWorkers},
                          {"breakdowns", s.breakdowns}};
        serviceBreakdowns += s.breakdowns;
    }
    // Rides break within the park's budget of broken rides, the toilet on its own count: two
    // named totals, so neither passes for all of them. Repairs count both.
    return {{"admissions", stats.admissions()},
            {"rides", std::move(rides)},
            {"services", std::move(services)},
            {"rideBreakdowns", stats.breakdowns()},
            {"serviceBreakdowns", serviceBreakdowns},
            {"repairs", stats.repairs()},
            {"moneyPaidIntoPiles", stats.moneyPaid()},
            {"moneyCollected", stats.moneyCollected()},
            {"customersCreated", stats.customersCreated()},
            {"customersRemovedAtExits", stats.customersRemoved()},
            {"customersAlive", runtime.scene().FindAll<game::Customer>(true).size()},
            {"simulatedSecondsPerWallSecond", simulatedSecondsPerWallSecond}};
}

namespace {
// What is left to pay on a pad: its own count once it has started, the save's before, read as
// the pad reads it.
int RemainingPrice(eng::KeyValueStore& store, const game::OpenArea& pad) {
    if (pad.Started()) return pad.currentPrice;
    return game::OpenArea::SavedRemainder(store.GetInt(std::to_string(pad.object().id()), pad.startPrice), pad.startPrice);
}
}  // namespace

long long MoneyHeld(eng::Runtime& runtime) {
    eng::KeyValueStore& store = runtime.store();
    eng::Scene& scene = runtime.scene();
    long long held = 0;
    // Each keeps its key equal to its amount from its start on, and reads the key at its start:
    // the key, with the component's own amount when there is none, is right either side of it.
    if (const game::Player* player = scene.FindFirst<game::Player>())
        held += store.GetInt(game::Player::kMoneyKey, player->money);
    for (const game::MoneyBlock* pile : scene.FindAll<game::MoneyBlock>(true))
        held += pile->saveString.empty() ? store.GetInt(std::to_string(pile->object().id()), pile->moneyValue) : pile->moneyValue;
    for (const game::OpenArea* pad : scene.FindAll<game::OpenArea>(true))
        held += static_cast<long long>(pad->startPrice) - RemainingPrice(store, *pad);
    return held;
}

PadCount CountPads(eng::Runtime& runtime) {
    PadCount count;
    for (const game::OpenArea* pad : runtime.scene().FindAll<game::OpenArea>(true)) {
        ++count.total;
        if (RemainingPrice(runtime.store(), *pad) == 0) ++count.open;
    }
    return count;
}

std::string ValidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // Length of a well-formed sequence at i (no overlongs, no surrogates, at most U+10FFFF), or 0.
        std::size_t len = 0;
        const unsigned c = b[i];
        auto cont = [&](std::size_t k) { return i + k < n && (b[i + k] & 0xC0) == 0x80; };
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF && cont(1)) len = 2;
        else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            const unsigned c1 = b[i + 1];
            if (!(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0)) len = 3;
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            const unsigned c1 = b[i + 1];
            if (!(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90)) len = 4;
        }
        if (len == 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    return out;
}

nlohmann::json WithValidUtf8(const nlohmann::json& value) {
    if (value.is_string()) return ValidUtf8(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(WithValidUtf8(item));
        return out;
    }
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[ValidUtf8(it.key())] = WithValidUtf8(it.value());
        return out;
    }
    return value;
}

}  // namespace app

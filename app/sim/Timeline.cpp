#include "app/sim/Timeline.h"

#include "app/sim/Report.h"
#include "engine/core/Runtime.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"
#include "game/progression/MoneyBlock.h"
#include "game/progression/OpenArea.h"

#include <cmath>
#include <stdexcept>

namespace app {

namespace {
// [Units: s] Times are written to the millisecond: frames are 1/60 s, and the float noise of
// a summed clock below that only makes the file harder to read.
double Rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

// How a designer finds a pad or a pile: its name, after its parent's when it has one, since
// a structure placed from a template keeps the template's names inside ("GondolaStation/
// MoneyPile", not one of three "MoneyPile"s).
std::string PlaceName(const eng::SceneObject& object) {
    const eng::SceneObject* parent = object.parent();
    return parent ? parent->name() + "/" + object.name() : object.name();
}
}  // namespace

bool Cadence::Due(double now, bool force) {
    const double tolerance = eng::Time::kTolerance;
    if (!force && now + tolerance < next_) return false;
    while (next_ <= now + tolerance) next_ += period_;
    return true;
}

Timeline::Timeline(const std::string& path) : out_(path), path_(path) {
    if (!out_) throw std::runtime_error(path + ": cannot write the timeline");
}

void Timeline::Write(const nlohmann::json& record) {
    out_ << WithValidUtf8(record).dump() << '\n';
    out_.flush();
    if (!out_) throw std::runtime_error(path_ + ": the timeline could not be written");
}

void Timeline::Take(eng::Runtime& runtime) {
    const double now = runtime.time().unscaledTime();
    if (look_.Due(now)) Look(runtime, now);
    if (record_.Due(now)) {
        // Minute 0 is taken after the first frame, which is a frame past 0 s.
        Summary(runtime, {{"minute", std::lround(now / kRecordEvery)}});
    }
}

void Timeline::Finish(eng::Runtime& runtime) {
    Look(runtime, runtime.time().unscaledTime());
    Summary(runtime, {{"end", true}});
}

void Timeline::Look(eng::Runtime& runtime, double clock) {
    const double now = Rounded(clock);
    eng::Scene& scene = runtime.scene();
    const game::Player* player = scene.FindFirst<game::Player>();
    // Before the park's scene is loaded there is nothing to buy and nobody to buy it.
    if (!player) return;
    for (const game::MoneyBlock* pile : scene.FindAll<game::MoneyBlock>(true))
        if (pilesSeen_.insert(pile->object().id()).second)
            Write({{"t", now}, {"pile", pile->object().id()}, {"name", PlaceName(pile->object())}});
    bool affordable = false;
    for (const game::OpenArea* pad : scene.FindAll<game::OpenArea>(true)) {
        const int id = pad->object().id();
        if (padsSeen_.insert(id).second)
            Write({{"t", now}, {"pad", id}, {"name", PlaceName(pad->object())}, {"price", pad->startPrice},
                   {"sells", game::PadSellsName(pad->Sells())}});
        // A pad that has not started yet has not read its price: it is neither open nor for sale.
        if (!pad->Started()) continue;
        if (pad->currentPrice == 0) {
            if (padsOpen_.insert(id).second) Write({{"t", now}, {"opened", id}});
        } else if (pad->object().activeInScene() && pad->currentPrice <= player->money) {
            affordable = true;
        }
    }
    if (affordable_ != affordable) {
        affordable_ = affordable;
        Write({{"t", now}, {"affordable", affordable}});
    }
}

void Timeline::Summary(eng::Runtime& runtime, nlohmann::json record) {
    const game::Player* player = runtime.scene().FindFirst<game::Player>();
    const game::ParkStats& stats = game::ParkStats::Of(runtime);
    nlohmann::json piles = nlohmann::json::object();
    for (const auto& [id, paid] : stats.paidByPile()) piles[std::to_string(id)] = paid;
    record["t"] = Rounded(runtime.time().unscaledTime());
    record["wallet"] = player ? player->money : 0;
    record["held"] = MoneyHeld(runtime);
    record["paidIn"] = stats.moneyPaid();
    record["padsOpen"] = padsOpen_.size();
    record["piles"] = std::move(piles);
    Write(record);
}

}  // namespace app

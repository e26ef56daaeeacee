#include "app/away/TimeAway.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/core/ParkStats.h"
#include "game/core/Settings.h"
#include "game/progression/FixArea.h"
#include "game/progression/MoneyBlock.h"
#include "game/services/FoodStand.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>

namespace app {

namespace {
// The stands are looked at once a simulated second: a stand serves at most one portion per
// 5 s, so an empty moment lasts longer than that.
constexpr int kStandWatchFrames = 60;
// Mixed into the saved moment so the run's seed is not the moment itself (seeds 0, 1, 2 are
// what tests and the command line use).
constexpr std::uint64_t kAwaySeedSalt = 0x7A11A7E5EC0DULL;
// Suffixes of the object names of piles, zones and stands that say what they are, not whose.
const char* const kNameSuffixes[] = {"MoneyPile", "RepairZone", "Pile", "Zone"};

// "FlyingCarpetMoneyPile" → "Flying carpet": the earning place, as a sentence names it.
std::string PlaceName(std::string name) {
    for (const char* suffix : kNameSuffixes) {
        const std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.resize(name.size() - s.size());
            break;
        }
    }
    std::string words;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i > 0 && std::isupper(c) && !std::isupper(static_cast<unsigned char>(name[i - 1]))) {
            words += ' ';
            words += static_cast<char>(std::tolower(c));
        } else {
            words += static_cast<char>(c);
        }
    }
    return words;
}

// Whose repair zone it is: the zone's own name says it ("CarouselRepairZone"), else its parent's.
std::string OwnerName(const eng::SceneObject& zone) {
    if (zone.name().find("Repair") == std::string::npos && zone.parent()) return PlaceName(zone.parent()->name());
    return PlaceName(zone.name());
}
}  // namespace

std::int64_t SystemUnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint64_t AwaySeed(std::int64_t savedMoment) {
    // splitmix64's finaliser: neighbouring moments give unrelated runs.
    std::uint64_t z = static_cast<std::uint64_t>(savedMoment) ^ kAwaySeedSalt;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

namespace {
AwayPlan Plan(eng::KeyValueStore& store, bool hasMoment, std::int64_t savedMoment, std::int64_t now) {
    AwayPlan plan;
    plan.now = now;
    plan.switchedOn = store.GetInt(game::Settings::kAwayKey, game::Settings::kAwayDefault) == 1;
    plan.hasMoment = hasMoment;
    if (!hasMoment) return plan;
    plan.savedMoment = savedMoment;
    plan.seed = AwaySeed(savedMoment);
    plan.away = now - savedMoment;
    const int cap = std::clamp(store.GetInt(kAwayCapKey, kDefaultAwayCapSeconds), 0, kAwayCapLimit);
    if (!plan.switchedOn || plan.away <= 0) return plan;
    plan.capped = plan.away > cap;
    plan.seconds = static_cast<double>(std::min<std::int64_t>(plan.away, cap));
    return plan;
}
}  // namespace

AwayPlan PlanTimeAway(eng::KeyValueStore& store, std::int64_t now) {
    return Plan(store, store.HasKey(kLastSeenKey), store.GetInt(kLastSeenKey, 0), now);
}

AwayPlan PlanAwayFor(eng::KeyValueStore& store, std::int64_t seconds) {
    const std::int64_t moment = store.HasKey(kLastSeenKey) ? store.GetInt(kLastSeenKey, 0) : kHeadlessEpoch;
    return Plan(store, true, moment, moment + seconds);
}

nlohmann::json AwaySummaryJson(const AwaySummary& summary) {
    nlohmann::json piles = nlohmann::json::array();
    for (const AwaySummary::Pile& p : summary.piles) piles.push_back({{"id", p.id}, {"name", p.name}, {"paid", p.paid}});
    return {{"planned", summary.planned}, {"played", summary.played},   {"stopped", summary.stopped},
            {"visitors", summary.visitors}, {"moneyPaid", summary.moneyPaid}, {"piles", piles},
            {"broken", summary.broken},     {"ranEmpty", summary.ranEmpty}};
}

std::string AwayDuration(double seconds) {
    const long long total = std::llround(std::max(0.0, seconds));
    const long long hours = total / 3600, minutes = (total % 3600) / 60;
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    if (minutes > 0) return std::to_string(minutes) + " min";
    return std::to_string(total) + " s";
}

TimeAwayRun::TimeAwayRun(eng::Runtime& runtime, const AwayPlan& plan) : runtime_(runtime), plan_(plan) {
    // Opened before the first frame: the park's loading writes (pads restored, piles read) are
    // part of the step too.
    group_.emplace(runtime_.store());
    start_ = runtime_.time().unscaledTime();
    if (plan_.seconds > 0) runtime_.random().Seed(plan_.seed);
    const game::ParkStats& stats = game::ParkStats::Of(runtime_);
    admissionsAtStart_ = stats.admissions();
    paidAtStart_ = stats.paidByPile();
}

// Left without Finish (an exception on the way out): the group commits nothing, the save
// stays as it was before the run.
TimeAwayRun::~TimeAwayRun() = default;

double TimeAwayRun::played() const {
    const double played = runtime_.time().unscaledTime() - start_;
    // Frames of 1/60 s add up to the whole time only within rounding.
    return played >= plan_.seconds - eng::Time::kTolerance ? plan_.seconds : played;
}

bool TimeAwayRun::done() const {
    return finished_ || stopped_ || runtime_.time().unscaledTime() - start_ >= plan_.seconds - eng::Time::kTolerance;
}

bool TimeAwayRun::Advance(int frames) {
    for (int i = 0; i < frames && !done(); ++i) {
        runtime_.RunFrame(eng::Runtime::kHeadlessFrameTime);
        if (runtime_.time().frameCount() % kStandWatchFrames == 0) WatchStands();
    }
    return !done();
}

void TimeAwayRun::WatchStands(bool atEnd) {
    for (game::FoodStand* stand : runtime_.scene().FindAll<game::FoodStand>()) {
        const std::string name = PlaceName(stand->object().name());
        const bool stocked = stand->GetCapacity() > 0;
        bool& had = standHadStock_[name];
        // A stand starts a run with the level's stock (it is not saved), so being empty counts
        // once it had stock, or when the run ends: nobody brought any.
        const bool empty = !stocked && (had || atEnd);
        if (empty && std::find(ranEmpty_.begin(), ranEmpty_.end(), name) == ranEmpty_.end()) ranEmpty_.push_back(name);
        had = had || stocked;
    }
}

AwaySummary TimeAwayRun::Finish() {
    AwaySummary summary;
    summary.planned = plan_.seconds;
    summary.played = played();
    summary.stopped = stopped_ && summary.played < plan_.seconds - eng::Time::kTolerance;
    if (plan_.seconds > 0) {
        WatchStands(true);
        const game::ParkStats& stats = game::ParkStats::Of(runtime_);
        summary.visitors = stats.admissions() - admissionsAtStart_;
        std::map<int, std::string> pileNames;
        for (const game::MoneyBlock* pile : runtime_.scene().FindAll<game::MoneyBlock>(true))
            pileNames[pile->object().id()] = PlaceName(pile->object().name());
        for (const auto& [id, paid] : stats.paidByPile()) {
            const auto before = paidAtStart_.find(id);
            const long long gained = paid - (before == paidAtStart_.end() ? 0 : before->second);
            if (gained == 0) continue;
            const auto name = pileNames.find(id);
            summary.piles.push_back({id, name == pileNames.end() ? "pile " + std::to_string(id) : name->second, gained});
            summary.moneyPaid += gained;
        }
        for (const game::FixArea* zone : runtime_.scene().FindAll<game::FixArea>())
            if (!zone->IsAreaFixed()) summary.broken.push_back(OwnerName(zone->object()));
        summary.ranEmpty = ranEmpty_;
    }
    // The moment the player came back: a run stopped early forgoes the rest instead of playing
    // it later, and a clock set back starts counting again from where it stands now.
    runtime_.store().SetInt(kLastSeenKey, static_cast<int>(std::clamp<std::int64_t>(
                                              plan_.now, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    finished_ = true;
    group_.reset();
    return summary;
}

AwaySummary PlayTimeAway(eng::Runtime& runtime, const AwayPlan& plan, const std::function<bool(double)>& onProgress) {
    TimeAwayRun run(runtime, plan);
    constexpr int kFramesPerReport = 60;
    while (run.Advance(kFramesPerReport))
        if (onProgress && !onProgress(run.played())) run.Stop();
    return run.Finish();
}

void LastSeenStamp::Tick() {
    const std::int64_t now = clock_();
    if (now == written_) return;
    written_ = now;
    const int value = static_cast<int>(std::clamp<std::int64_t>(now, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (now - committed_ >= kForcedCommitEvery || now < committed_) {
        store_.SetInt(kLastSeenKey, value);
        committed_ = now;
    } else {
        store_.SetIntWithNextCommit(kLastSeenKey, value);
    }
}

void LastSeenStamp::Flush() {
    written_ = 0;
    committed_ = 0;
    Tick();
}

}  // namespace app

#include "app/sim/SimCommand.h"

#include "app/autopilot/Autopilot.h"
#include "app/away/TimeAway.h"
#include "app/autopilot/Steering.h"
#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "app/sim/Timeline.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/camera/Display.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/level/LevelError.h"
#include "engine/ui/UIText.h"
#include "game/characters/Customer.h"
#include "game/characters/Player.h"
#include "game/core/ParkStats.h"
#include "game/progression/MoneyPoolManager.h"

#include "app/CommandLine.h"
#include "app/Interrupt.h"
#include "app/TempFolder.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

namespace app {

void CollectTexts(eng::Runtime& runtime, nlohmann::json& texts) {
    for (eng::UIText* t : runtime.scene().FindAll<eng::UIText>(true)) texts[t->object().name()] = t->text();
}

namespace {
// A walkTo step: steers until the player stands at the object, then lets go for good.
class Walker {
public:
    explicit Walker(eng::Runtime& runtime) : runtime_(runtime), steering_(runtime, runtime.System<eng::InputSystem>()) {}

    bool Start(int objectId) {
        if (!game::Player::Instance(runtime_)) return false;
        target_ = objectId;
        return true;
    }

    void Tick() {
        // Arrived, or nothing left to walk to or with: either way the walk is over.
        if (target_ && steering_.TowardObject(*target_) != Steering::Progress::Walking) target_.reset();
    }

private:
    eng::Runtime& runtime_;
    Steering steering_;
    std::optional<int> target_;
};
}  // namespace

// What the speakers and the vibration motor would have done: a headless run has neither.
void AddAudioAndHaptics(eng::Runtime& runtime, nlohmann::json& report) {
    nlohmann::json audio = nlohmann::json::array();
    if (auto* device = eng::NullAudioDevice::Find(runtime)) {
        // `gain` is what a voice started with; `gainNow` follows its mixer, so a tune muted
        // after it started (or from the start) reads 0 there while it still plays.
        for (const auto& v : device->played())
            audio.push_back({{"t", v.time},
                             {"clip", v.clip},
                             {"pitch", v.pitch},
                             {"gain", v.gain},
                             {"gainNow", device->VoiceGain(v.id)},
                             {"playing", device->IsPlaying(v.id)},
                             {"oneShot", v.oneShot}});
        // Past the device's record the list is the run's beginning; the counts cover it all.
        if (device->startCount() > device->played().size())
            report["audioSummary"] = {{"started", device->startCount()},
                                      {"listed", device->played().size()},
                                      {"startsByClip", device->startsByClip()}};
    }
    report["audio"] = std::move(audio);
    // The buses' levels at the end of the run: what the settings switches did to them.
    nlohmann::json mixers = nlohmann::json::object();
    for (const eng::AudioMixer* m : runtime.scene().FindAll<eng::AudioMixer>(true))
        mixers[m->object().name()] = {{"id", m->object().id()}, {"masterVolume", m->masterVolume}, {"gain", m->gain()}};
    report["mixers"] = std::move(mixers);
    nlohmann::json haptics = nlohmann::json::array();
    if (auto* backend = runtime.FindSystem<eng::HapticBackend>())
        for (const auto& p : backend->recent())
            haptics.push_back({{"t", p.time}, {"preset", eng::HapticPresetName(p.preset)}, {"forced", p.forced}});
    report["haptics"] = std::move(haptics);
}

namespace {
// [Units: s] Simulated time between two health samples of a long run.
constexpr double kSampleEvery = 60;

std::size_t SubtreeSize(const eng::SceneObject& o) {
    std::size_t n = 1;
    for (const eng::SceneObject* child : o.children()) n += SubtreeSize(*child);
    return n;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What a soak watches, one line per sample: simulated seconds, objects that are not visitors,
// money pieces in the pool, resident memory in KiB, the money the park holds (wallet, piles,
// paid parts of pads), the money paid into piles so far, and the pads paid off out of all the
// park's pads. Held money minus paid money stays the same for the whole run when no coin is
// made or lost.
class HealthSamples {
public:
    explicit HealthSamples(const std::string& path) : out_(path) {
        if (!out_) throw std::runtime_error(path + ": cannot write the samples");
        out_ << "# seconds objectsNotVisitors poolPieces residentKiB moneyHeld moneyPaid padsOpen padsTotal\n";
    }
    // Samples once the time for the next one has come, or now when forced (the run's end).
    void Take(eng::Runtime& runtime, bool force = false) {
        const double now = runtime.time().unscaledTime();
        if (!cadence_.Due(now, force)) return;
        eng::Scene& scene = runtime.scene();
        std::size_t visitors = 0;
        for (const game::Customer* c : scene.FindAll<game::Customer>(true)) visitors += SubtreeSize(c->object());
        const std::size_t objects = scene.objects().size() - visitors;
        const game::MoneyPoolManager* pool = game::MoneyPoolManager::Instance(runtime);
        const PadCount pads = CountPads(runtime);
        out_ << std::llround(now) << ' ' << objects << ' ' << (pool ? pool->pooledObjects.size() : 0) << ' '
             << ResidentKiB() << ' ' << MoneyHeld(runtime) << ' ' << game::ParkStats::Of(runtime).moneyPaid() << ' '
             << pads.open << ' ' << pads.total << '\n';
        out_.flush();
        if (!out_) throw std::runtime_error("the samples could not be written");
    }

private:
    std::ofstream out_;
    Cadence cadence_{kSampleEvery};
};
}  // namespace

InputDriver MakeInputDriver(eng::Runtime& runtime) {
    InputDriver driver;
    eng::InputSystem& input = runtime.System<eng::InputSystem>();
    auto walker = std::make_shared<Walker>(runtime);
    driver.setStick = [&input](eng::Vec2 stick) { input.SetScriptedStick(stick); };
    driver.setPointer = [&input](bool held) { input.SetScriptedPointer(held); };
    driver.walkTo = [walker](int id) { return walker->Start(id); };
    driver.beforeFrame = [walker] { walker->Tick(); };
    return driver;
}

namespace {
// [Units: s] A run that has taken this much wall time shows its progress, when stderr is a
// terminal someone is watching; shorter ones finish before a line would help.
constexpr double kProgressAfter = 2.0;
// [Units: s] How often the progress line is redrawn.
constexpr double kProgressEvery = 0.5;
// The wall clock is read once per this many frames: a simulated second.
constexpr unsigned long long kProgressCheckFrames = 60;

class Progress {
public:
    explicit Progress(double total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() {
        if (drawn_) std::fprintf(stderr, "\n");
    }
    void Update(double simulated, double wall) {
        if (!shown_ || wall < kProgressAfter || wall - lastDrawn_ < kProgressEvery) return;
        lastDrawn_ = wall;
        drawn_ = true;
        std::fprintf(stderr, "\ridlepark: simulated %.0f of %.0f s (%.0f%%)", simulated, total_,
                     total_ > 0 ? 100.0 * simulated / total_ : 100.0);
        std::fflush(stderr);
    }

private:
    double total_;
    bool shown_;
    bool drawn_ = false;
    double lastDrawn_ = 0;
};
}  // namespace

int RunSim(const SimOptions& options) {
    // The command line checks this too; a caller in code gets the same answer.
    if (!std::isfinite(options.seconds) || options.seconds < 0 || options.seconds > kMaxSimulatedSeconds) {
        std::cerr << "idlepark: --seconds: expected a number of seconds from 0 to " << static_cast<long long>(kMaxSimulatedSeconds) << "\n";
        return 2;
    }
    InputScript script;
    try {
        if (!options.inputPath.empty()) script = InputScript::Load(options.inputPath);
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }

    // Without --save the run plays a new park on a save of its own, so the same level, seed and
    // input give the same run, and a test run never buys pads in the player's park. Made
    // before the runtime, so it goes after the store has closed.
    std::optional<TempFolder> freshSave;
    GameOptions game = options.game;
    if (game.savePath.empty()) {
        try {
            freshSave.emplace("idlepark-sim");
        } catch (const std::exception& e) {
            std::cerr << "idlepark: " << e.what() << "\n";
            return 2;
        }
        game.savePath = (freshSave->path() / "save.db").string();
    }

    // Nobody sees a headless run's looks unless its report lists them (fades, rotations):
    // without one, the work done only for the screen is skipped. The run is the same.
    if (options.reportPath.empty()) {
        game.beforeLoad = [inner = game.beforeLoad](eng::Runtime& rt) {
            rt.System<eng::Display>().SetShown(false);
            if (inner) inner(rt);
        };
    }

    const auto wallStart = std::chrono::steady_clock::now();
    // Ctrl-C ends the run after the frame it falls in; the report then covers what ran.
    InterruptGuard interruptGuard;
    bool interrupted = false;
    std::unique_ptr<eng::Runtime> runtime;
    std::optional<AwaySummary> away;
    double playStart = 0;
    StoreMessages storeMessages;
    auto printStoreMessages = [&] {
        for (const std::string& m : storeMessages.Take(runtime->log())) std::cerr << "idlepark: " << m << "\n";
    };
    try {
        runtime = CreateGame(game);
        printStoreMessages();
        // Time away comes first, as at a start: from the saved state, before any input.
        std::optional<LastSeenStamp> stamp;
        if (options.awaySeconds >= 0) {
            const AwayPlan plan = PlanAwayFor(runtime->store(), options.awaySeconds);
            Progress awayProgress(plan.seconds);
            away = PlayTimeAway(*runtime, plan, [&](double played) {
                awayProgress.Update(played, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
                return !InterruptGuard::interrupted();
            });
            printStoreMessages();
            // A made-up clock that goes on from the moment the player came back at the pace of
            // the simulation, so the next --away on this save follows on from this run.
            const double cameBack = runtime->time().unscaledTime();
            eng::Runtime* rt = runtime.get();
            stamp.emplace(runtime->store(), [rt, plan, cameBack] {
                return plan.now + static_cast<std::int64_t>(std::floor(rt->time().unscaledTime() - cameBack + eng::Time::kTolerance));
            });
            if (InterruptGuard::interrupted()) interrupted = true;
        }
        playStart = runtime->time().unscaledTime();
        InputDriver driver = MakeInputDriver(*runtime);
        std::optional<Autopilot> autopilot;
        if (options.autopilot) autopilot.emplace(*runtime);
        const double dt = eng::Runtime::kHeadlessFrameTime;
        const double end = options.seconds - eng::Time::kTolerance;
        Progress progress(options.seconds);
        std::optional<HealthSamples> samples;
        if (!options.samplesPath.empty()) samples.emplace(options.samplesPath);
        std::optional<Timeline> timeline;
        if (!options.timelinePath.empty()) timeline.emplace(options.timelinePath);
        while (!interrupted && runtime->time().unscaledTime() - playStart < end) {
            if (runtime->time().frameCount() % kProgressCheckFrames == 0)
                progress.Update(runtime->time().unscaledTime(),
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
            script.ApplyDue(*runtime, driver, dt);
            driver.beforeFrame();
            // After the script, so the pilot's hand is the one on the stick.
            if (autopilot) autopilot->BeforeFrame();
            runtime->RunFrame(dt);
            if (stamp) stamp->Tick();
            // After the frame: the first one loads the wallet and the piles from the save.
            if (samples) samples->Take(*runtime);
            if (timeline) timeline->Take(*runtime);
            printStoreMessages();
            if (InterruptGuard::interrupted()) {
                interrupted = true;
                break;
            }
        }
        if (samples) samples->Take(*runtime, true);
        if (timeline) timeline->Finish(*runtime);
        if (stamp) stamp->Flush();
    } catch (const eng::LevelError& e) {
        std::cerr << "idlepark: bad level: " << e.what() << "\n";
        return 2;
    } catch (const InputError& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    } catch (const std::runtime_error& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        // Before the game runs it is the save or the command line (exit 2); past start-up
        // nothing is the user's fault, so it is reported as the failure it is.
        return runtime ? 1 : 2;
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 1;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    const double ran = interrupted ? std::max(0.0, runtime->time().unscaledTime() - playStart) : options.seconds;
    if (interrupted)
        std::cerr << "idlepark: interrupted after " << std::llround(ran) << " of " << options.seconds << " simulated seconds"
                  << (options.reportPath.empty() ? "" : "; the report covers what ran") << "\n";
    nlohmann::json report = BuildReport(*runtime, ran, CollectTexts);
    if (interrupted) report["interrupted"] = {{"at", ran}, {"asked", options.seconds}};
    if (away) report["away"] = AwaySummaryJson(*away);
    AddAudioAndHaptics(*runtime, report);
    const double speed = wall > 0 ? ran / wall : 0.0;
    report["timing"] = {{"wallSeconds", wall}, {"simulatedSecondsPerWallSecond", speed}};
    report["stats"] = StatsReport(*runtime, speed);
    if (!options.reportPath.empty()) {
        std::ofstream out(options.reportPath);
        if (!out) {
            std::cerr << "idlepark: " << options.reportPath << ": cannot write the report\n";
            return 2;
        }
        out << WithValidUtf8(report).dump(2) << "\n";
        out.close();
        // A full disk shows only here, when the last buffer goes out: a report cut short
        // must not pass for a run that worked.
        if (!out) {
            std::cerr << "idlepark: " << options.reportPath << ": the report could not be written whole\n";
            return 1;
        }
    }
    std::printf("simulated %.2f s in %llu frames (%.3f s wall), scene %s, checksum %s%s\n", ran,
                static_cast<unsigned long long>(runtime->time().frameCount()), wall, runtime->scene().name().c_str(),
                report["checksum"].get<std::string>().c_str(), interrupted ? " (interrupted)" : "");
    if (away)
        std::printf("away %s of %s: %lld visitors, %lld paid into the piles, %zu waiting for a repair, %zu stands ran empty\n",
                    AwayDuration(away->played).c_str(), AwayDuration(away->planned).c_str(), away->visitors, away->moneyPaid,
                    away->broken.size(), away->ranEmpty.size());
    return interrupted ? kInterruptedStatus : 0;
}

}  // namespace app

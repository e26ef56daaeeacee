#include "app/sim/SimCommand.h"

#include "app/autopilot/Autopilot.h"
#include "app/autopilot/Steering.h"
#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/level/LevelError.h"
#include "engine/ui/UIText.h"
#include "game/characters/Player.h"

#include <chrono>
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
        for (const auto& v : device->played())
            audio.push_back({{"t", v.time}, {"clip", v.clip}, {"pitch", v.pitch}, {"gain", v.gain}, {"oneShot", v.oneShot}});
        // Past the device's record the list is the run's beginning; the counts cover it all.
        if (device->startCount() > device->played().size())
            report["audioSummary"] = {{"started", device->startCount()},
                                      {"listed", device->played().size()},
                                      {"startsByClip", device->startsByClip()}};
    }
    report["audio"] = std::move(audio);
    nlohmann::json haptics = nlohmann::json::array();
    if (auto* backend = runtime.FindSystem<eng::HapticBackend>())
        for (const auto& p : backend->recent())
            haptics.push_back({{"t", p.time}, {"preset", eng::HapticPresetName(p.preset)}, {"forced", p.forced}});
    report["haptics"] = std::move(haptics);
}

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

int RunSim(const SimOptions& options) {
    InputScript script;
    try {
        if (!options.inputPath.empty()) script = InputScript::Load(options.inputPath);
    } catch (const std::exception& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }

    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<eng::Runtime> runtime;
    try {
        runtime = CreateGame(options.game);
        InputDriver driver = MakeInputDriver(*runtime);
        std::optional<Autopilot> autopilot;
        if (options.autopilot) autopilot.emplace(*runtime);
        const double dt = eng::Runtime::kHeadlessFrameTime;
        const double end = options.seconds - eng::Time::kTolerance;
        while (runtime->time().unscaledTime() < end) {
            script.ApplyDue(*runtime, driver, dt);
            driver.beforeFrame();
            // After the script, so the pilot's hand is the one on the stick.
            if (autopilot) autopilot->BeforeFrame();
            runtime->RunFrame(dt);
        }
    } catch (const eng::LevelError& e) {
        std::cerr << "idlepark: bad level: " << e.what() << "\n";
        return 2;
    } catch (const std::runtime_error& e) {
        std::cerr << "idlepark: " << e.what() << "\n";
        return 2;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    nlohmann::json report = BuildReport(*runtime, options.seconds, CollectTexts);
    AddAudioAndHaptics(*runtime, report);
    const double speed = wall > 0 ? options.seconds / wall : 0.0;
    report["timing"] = {{"wallSeconds", wall}, {"simulatedSecondsPerWallSecond", speed}};
    report["stats"] = StatsReport(*runtime, speed);
    if (!options.reportPath.empty()) {
        std::ofstream out(options.reportPath);
        if (!out) {
            std::cerr << "idlepark: " << options.reportPath << ": cannot write the report\n";
            return 2;
        }
        out << report.dump(2) << "\n";
    }
    std::printf("simulated %.2f s in %llu frames (%.3f s wall), scene %s, checksum %s\n", options.seconds,
                static_cast<unsigned long long>(runtime->time().frameCount()), wall,
                runtime->scene().name().c_str(), report["checksum"].get<std::string>().c_str());
    return 0;
}

}  // namespace app

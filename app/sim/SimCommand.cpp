#include "app/sim/SimCommand.h"

#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "engine/audio/AudioDevice.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIText.h"
#include "game/characters/Player.h"
#include "game/characters/PlayerController.h"

#include <optional>
#include "engine/level/LevelError.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace app {

void CollectTexts(eng::Runtime& runtime, nlohmann::json& texts) {
    for (eng::UIText* t : runtime.scene().FindAll<eng::UIText>(true)) texts[t->object().name()] = t->text();
}

namespace {
// Steers the player to an object with the stick, as a person would: full push toward it in
// the camera's frame, released once the player stands close enough.
class Walker {
public:
    // [Units: world units] Horizontal distance at which the player counts as there.
    static constexpr float kArrivalDistance = 0.3f;

    Walker(eng::Runtime& runtime, eng::InputSystem& input) : runtime_(runtime), input_(input) {}

    bool Start(int objectId) {
        if (!game::Player::Instance(runtime_)) return false;
        target_ = objectId;
        return true;
    }

    void Tick() {
        if (!target_) return;
        game::Player* player = runtime_.scene().FindFirst<game::Player>();
        eng::SceneObject* goal = runtime_.scene().FindById(*target_);
        auto* controller = player ? player->GetComponent<game::PlayerController>() : nullptr;
        if (!player || !goal || !controller || !controller->currentCam) return Release();
        eng::Vec3 toGoal = goal->transform().position() - player->transform().position();
        toGoal.y = 0;
        if (glm::length(toGoal) <= kArrivalDistance) return Release();
        eng::Vec3 forward = controller->currentCam->forward(), right = controller->currentCam->right();
        forward.y = right.y = 0;
        const eng::Vec3 d = glm::normalize(toGoal);
        eng::Vec2 stick(glm::dot(d, SafeNormalize(right)), glm::dot(d, SafeNormalize(forward)));
        if (glm::length(stick) > 1e-6f) stick = glm::normalize(stick);
        input_.SetScriptedStick(stick);
    }

private:
    static eng::Vec3 SafeNormalize(eng::Vec3 v) {
        const float len = glm::length(v);
        return len > 1e-6f ? v / len : eng::Vec3(0);
    }
    void Release() {
        target_.reset();
        input_.SetScriptedStick(eng::Vec2(0, 0));
    }

    eng::Runtime& runtime_;
    eng::InputSystem& input_;
    std::optional<int> target_;
};
}  // namespace

// What the speakers and the vibration motor would have done: a headless run has neither.
void AddAudioAndHaptics(eng::Runtime& runtime, nlohmann::json& report) {
    nlohmann::json audio = nlohmann::json::array();
    if (auto* device = eng::NullAudioDevice::Find(runtime))
        for (const auto& v : device->played())
            audio.push_back({{"t", v.time}, {"clip", v.clip}, {"pitch", v.pitch}, {"gain", v.gain}, {"oneShot", v.oneShot}});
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
    auto walker = std::make_shared<Walker>(runtime, input);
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
        const double dt = eng::Runtime::kHeadlessFrameTime;
        const double end = options.seconds - eng::Time::kTolerance;
        while (runtime->time().unscaledTime() < end) {
            script.ApplyDue(*runtime, driver, dt);
            driver.beforeFrame();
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
    report["timing"] = {{"wallSeconds", wall},
                        {"simulatedSecondsPerWallSecond", wall > 0 ? options.seconds / wall : 0.0}};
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

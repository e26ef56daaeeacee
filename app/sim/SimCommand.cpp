#include "app/sim/SimCommand.h"

#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/UIText.h"
#include "engine/level/LevelError.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace app {

void CollectTexts(eng::Runtime& runtime, nlohmann::json& texts) {
    for (eng::UIText* t : runtime.scene().FindAll<eng::UIText>(true)) texts[t->object().name()] = t->text();
}

InputDriver MakeInputDriver(eng::Runtime& runtime) {
    InputDriver driver;
    eng::InputSystem& input = runtime.System<eng::InputSystem>();
    driver.setStick = [&input](eng::Vec2 stick) { input.SetScriptedStick(stick); };
    driver.setPointer = [&input](bool held) { input.SetScriptedPointer(held); };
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

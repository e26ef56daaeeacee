#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"
#include "app/sim/Report.h"
#include "engine/animation/AnimationWorld.h"
#include "engine/animation/Animator.h"
#include "engine/camera/Display.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/scenery/FaderCamera.h"
#include "game/scenery/ObjectFader.h"
#include "tests/common/OpenPark.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

// The whole park played by the autopilot, once with every shortcut a headless run takes off
// (the frames shown, every animator stepped in full) and once with them on: resting animators
// only counting time, and no work done for the screen alone (the camera's ray for what hides
// the keeper). The two must be the same run.
class HeadlessShortcuts : public ::testing::Test {
protected:
    // [Units: frames] Long enough for visitors to queue, ride and walk off, and for the
    // keeper to walk behind scenery.
    static constexpr int kFrames = 900;

    struct Run {
        std::string checksum;
        std::vector<std::string> animators;  // per animator and layer: state and time
        long long restingSteps = 0;
        int fades = 0;                       // times the camera handed a fade to something new
    };

    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("idlepark-headless-shortcuts-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Run Play(bool shortcuts) {
        const fs::path save = dir_ / (shortcuts ? "on.db" : "off.db");
        game::test::OpenEveryPadInSave(save.string(), DefaultLevelsDir() + "/IdleBase.json");
        GameOptions options;
        options.level = "IdleBase";
        options.savePath = save.string();
        options.seed = 9;
        options.cacheDir = fs::path();
        options.beforeLoad = [shortcuts](eng::Runtime& rt) {
            rt.System<eng::Display>().SetShown(!shortcuts);
            rt.System<eng::AnimationWorld>().SetRestingShortcut(shortcuts);
        };
        std::unique_ptr<eng::Runtime> runtime = CreateGame(options);
        Autopilot autopilot(*runtime);
        Run run;
        const game::FaderCamera* camera = runtime->scene().FindFirst<game::FaderCamera>();
        const game::ObjectFader* faded = nullptr;
        for (int i = 0; i < kFrames; ++i) {
            autopilot.BeforeFrame();
            runtime->RunFrame();
            if (camera && camera->objectFader.get() != faded) ++run.fades;
            if (camera) faded = camera->objectFader.get();
        }
        run.checksum = SceneChecksum(*runtime);
        for (const eng::Animator* a : runtime->scene().FindAll<eng::Animator>(true))
            for (int layer = 0; layer < a->layerCount(); ++layer)
                run.animators.push_back(std::to_string(a->object().id()) + " " + a->CurrentStateName(layer) + " " +
                                        std::to_string(a->CurrentStateTime(layer)) + (a->IsInTransition(layer) ? " >" : ""));
        run.restingSteps = runtime->System<eng::AnimationWorld>().restingSteps();
        return run;
    }

    fs::path dir_;
};

TEST_F(HeadlessShortcuts, PlayTheSameRunAsEveryStepInFull) {
    const Run full = Play(false);
    const Run quick = Play(true);
    EXPECT_EQ(full.restingSteps, 0);
    EXPECT_GT(quick.restingSteps, 0) << "no animator ever rested; the test shows nothing";
    EXPECT_EQ(quick.checksum, full.checksum);
    EXPECT_EQ(quick.animators, full.animators);
    EXPECT_EQ(quick.fades, 0) << "the camera looked for what hides the keeper in frames nobody sees";
}

}  // namespace
}  // namespace app

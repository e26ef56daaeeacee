// The shape of the window is presentation only: the shipped park played in a phone-shaped
// window replays headless, and in a landscape window, to the same checksum, while each window
// draws the park framed for its own shape.
#include "app/GameSetup.h"
#include "app/play/PlaySession.h"
#include "app/render/MotionSmoother.h"
#include "app/render/SceneDraw.h"
#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "app/sim/SimCommand.h"
#include "engine/camera/Camera.h"
#include "engine/camera/Display.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr double kDt = eng::Runtime::kHeadlessFrameTime;
constexpr int kKeeper = 100;

class WindowShape : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("idlepark-shape-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The shipped park on a new save of its own.
    std::unique_ptr<eng::Runtime> Park(const std::string& save) {
        GameOptions o;
        o.level = "IdleBase";
        o.levelsDir = DefaultLevelsDir();
        o.savePath = (dir_ / save).string();
        o.seed = 7;
        o.cacheDir = fs::path();
        return CreateGame(o);
    }

    fs::path dir_;
};

// Draws every frame at one window shape, as the window does between frames.
struct Screen {
    Screen(eng::Runtime& rt, eng::Vec2 size) : runtime(rt), smoother(rt), draw(&smoother, nullptr), size(size) {}
    void Frame() {
        smoother.EndFrame();
        draw.Build(runtime, runtime.System<eng::Display>().viewport(), frame);
    }
    eng::Runtime& runtime;
    MotionSmoother smoother;
    SceneDraw draw;
    RenderFrame frame;
    eng::Vec2 size;
};

TEST_F(WindowShape, AParkPlayedInAPhoneWindowReplaysHeadlessAndInALandscapeWindowToTheSameChecksum) {
    auto live = Park("live.db");
    PlaySession session(*live, true);
    Screen phone(*live, {390, 844});
    session.SetViewport(phone.size);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            session.Step(kDt);
            phone.Frame();
        }
    };
    const eng::Vec3 start = live->scene().FindById(kKeeper)->transform().position();
    // Past the opening tour, then a thumb drag up the screen, held, and a push to the right.
    frames(240);
    session.PointerDown({195, 700});
    for (int i = 1; i <= 20; ++i) {
        session.PointerMove({195, 700.0f - 4 * i});
        frames(1);
    }
    frames(90);
    session.PointerUp({195, 620});
    frames(10);
    session.SetKey(eng::Key::D, true);
    frames(45);
    session.SetKey(eng::Key::D, false);
    frames(20);
    const eng::Vec3 walked = live->scene().FindById(kKeeper)->transform().position() - start;
    // Up the screen is the camera's heading (north in the park), right is east, at every shape.
    EXPECT_GT(walked.z, 3) << "the drag up the phone's screen walked the keeper up the park";
    EXPECT_GT(walked.x, 1) << "the push right walked it to the right";
    const std::string liveChecksum = SceneChecksum(*live);

    const InputScript recorded = InputScript::Parse(nlohmann::json::parse(session.recorder().steps().dump()), "recording.json");
    auto replay = [&](const std::string& save, std::optional<eng::Vec2> window) {
        auto rt = Park(save);
        std::optional<Screen> screen;
        if (window) {
            rt->System<eng::Display>().SetSize(window->x, window->y);
            screen.emplace(*rt, *window);
        }
        InputScript script = recorded;
        InputDriver driver = MakeInputDriver(*rt);
        const double end = live->time().unscaledTime() - eng::Time::kTolerance;
        while (rt->time().unscaledTime() < end) {
            script.ApplyDue(*rt, driver, kDt);
            driver.beforeFrame();
            rt->RunFrame(kDt);
            if (screen) screen->Frame();
        }
        EXPECT_EQ(rt->time().frameCount(), live->time().frameCount());
        return SceneChecksum(*rt);
    };
    EXPECT_EQ(replay("headless.db", std::nullopt), liveChecksum);
    EXPECT_EQ(replay("landscape.db", eng::Vec2(1920, 1080)), liveChecksum);
}

}  // namespace
}  // namespace app

/*
 * Feeds PlaySession pointer, key and shortcut input between steps and checks what the game makes
 * of it. Most tests run a small level built in JSON, whose two test components write what they
 * observe into the scene and the store, where SceneChecksum picks it up. One test records a
 * session and replays it through InputScript; others check whether the button or the stick owns a
 * press, and where the stick is drawn. The last one starts the shipped game on a save in a
 * temporary folder.
 */
#include "app/play/PlaySession.h"
#include "app/GameSetup.h"
#include "engine/ui/UIText.h"
#include "app/sim/InputScript.h"
#include "app/sim/Report.h"
#include "app/sim/SimCommand.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Joystick.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelLoader.h"
#include "game/GameModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace app {
namespace {

using nlohmann::json;

// Walks its object by the scene's joystick and notes in the store the frames a finger was
// held, and when: all of it lands in the checksum, so a replay that steers or presses
// differently, or a frame early or late, shows.
class StickWalker : public eng::Component {
public:
    void OnFrame() override {
        eng::KeyValueStore& store = runtime().store();
        const int frame = static_cast<int>(time().frameCount());
        if (auto* stick = scene().FindFirst<eng::Joystick>()) {
            const eng::Vec2 d = stick->Direction();
            // The stick's y becomes the world's z, so pushing up walks towards +z. Full deflection
            // covers 3 units per second of game time, whatever the frame length.
            transform().SetPosition(transform().position() + eng::Vec3(d.x, 0, d.y) * (3 * static_cast<float>(time().delta())));
            if (d != eng::Vec2(0, 0)) store.SetInt("lastSteered", frame);
        }
        // Counted apart from steering: a finger resting in the dead zone still adds to "held"
        // while "lastSteered" stays put.
        if (eng::Input::PointerHeld(runtime())) {
            store.SetInt("held", store.GetInt("held", 0) + 1);
            store.SetInt("lastHeld", frame);
        }
    }
};

// Target of the level's button. It stores the number of clicks and the frame of the latest one, so
// a replay that clicks at another time ends with a different checksum.
class Counter : public eng::Component {
public:
    void Fields(eng::FieldBinder& b) override {
        b.Operation("Bump", [this] {
            runtime().store().SetInt("bumps", runtime().store().GetInt("bumps", 0) + 1);
            runtime().store().SetInt("lastBump", static_cast<int>(time().frameCount()));
        });
    }
};

// The tests look objects up by these ids: 1 is the stick, 2 the walker. The button carries both
// UIButton and KeyShortcut, so a tap and Escape end in the same "Bump" on object 3.
json Level() {
    return {{"format", 1},
            {"scene", "Play"},
            {"objects",
             {{{"id", 1}, {"name", "Stick"}, {"components", {{{"type", "Joystick"}, {"radius", 100}, {"deadZone", 0.1}}}}},
              {{"id", 2}, {"name", "Walker"}, {"components", {{{"type", "StickWalker"}}}}},
              {{"id", 3}, {"name", "Counter"}, {"components", {{{"type", "Counter"}}}}},
              // A 200 x 200 px button in the top-left corner of a 1920 x 1080 screen.
              {{"id", 4},
               {"name", "HUD"},
               {"components", {{{"type", "Canvas"}}}},
               {"children",
                {{{"id", 5},
                  {"name", "Button"},
                  {"position", {-860, 440, 0}},
                  {"components",
                   {{{"type", "UIImage"}, {"size", {200, 200}}},
                    {{"type", "UIButton"}, {"target", {{"object", 3}, {"component", "Counter"}}}, {"operation", "Bump"}},
                    {{"type", "KeyShortcut"}, {"key", "Escape"}}}}}}}}}}};
}

// Both test components must be registered before the level loads, because the JSON names them by
// type. Each call builds an identical starting state, which comparing checksums between runs
// depends on.
std::unique_ptr<eng::Runtime> Game() {
    auto rt = std::make_unique<eng::Runtime>(3);
    game::RegisterAllComponents(rt->registry());
    rt->registry().Add<StickWalker>("StickWalker");
    rt->registry().Add<Counter>("Counter");
    eng::LevelLoader::LoadJson(*rt, Level(), "play.json");
    return rt;
}

constexpr double kDt = eng::Runtime::kHeadlessFrameTime;
// The button's centre in window pixels, with y running down. The level places it from the screen's
// centre with y up: 960 - 860 = 100 and 540 - 440 = 100.
const eng::Vec2 kButton{100, 100};

// A person's session: a drag on the stick, a keyboard walk, a tap on the button, a press that
// slides off it, and Escape.
void Play(PlaySession& s) {
    auto frames = [&s](int n) {
        for (int i = 0; i < n; ++i) s.Step(kDt);
    };
    // Set before any pointer input, since the positions below are pixels of a 1920 x 1080 window.
    s.SetViewport({1920, 1080});
    frames(5);
    s.PointerDown({900, 700});
    for (int i = 1; i <= 30; ++i) {
        // Ends at 900 + 93 = 993 and 700 - 69 = 631, where the finger is then lifted. Falling
        // pixel y is a push up the screen.
        s.PointerMove({900.0f + 3.1f * i, 700.0f - 2.3f * i});
        frames(1);
    }
    frames(10);
    s.PointerUp({993, 631});
    frames(5);
    s.SetKey(eng::Key::W, true);
    s.SetKey(eng::Key::Right, true);
    frames(20);
    // W is released first, so the walk covers 20 frames with both keys held and 10 with Right
    // alone.
    s.SetKey(eng::Key::W, false);
    frames(10);
    s.SetKey(eng::Key::Right, false);
    // Down and up arrive with no frame between them: a tap shorter than a frame must still click.
    s.PointerDown(kButton);
    s.PointerUp(kButton);
    frames(3);
    s.PointerDown(kButton);
    frames(2);
    s.PointerMove({600, 600});
    s.PointerUp({600, 600});
    frames(3);
    s.PressShortcut(eng::ShortcutKey::Escape);
    frames(20);
}

TEST(PlaySession, ARecordedSessionReplaysHeadlessToTheSameChecksum) {
    auto live = Game();
    // The second argument turns on recording; the steps are read back from session.recorder()
    // below.
    PlaySession session(*live, true);
    Play(session);
    const eng::Vec3 walked = live->scene().FindById(2)->transform().position();
    EXPECT_GT(walked.x, 0.5f);
    EXPECT_GT(walked.z, 0.5f);
    EXPECT_EQ(live->store().GetInt("bumps", 0), 2) << "the tap and Escape click; the press that slid off does not";
    // The drag is stepped for 30 moving and 10 resting frames before its release.
    EXPECT_GT(live->store().GetInt("held", 0), 40);
    const std::string liveChecksum = SceneChecksum(*live);

    // The steps go through a file's text, as `idlepark sim --input` reads them.
    const json steps = json::parse(session.recorder().steps().dump());
    InputScript script = InputScript::Parse(steps, "recording.json");
    auto replay = Game();
    InputDriver driver = MakeInputDriver(*replay);
    // The tolerance keeps rounding in the summed frame times from adding one frame to the replay.
    const double end = live->time().unscaledTime() - eng::Time::kTolerance;
    while (replay->time().unscaledTime() < end) {
        // The order matters: input that is due goes in first, the driver then prepares the frame,
        // and only then does the frame run and see it.
        script.ApplyDue(*replay, driver, kDt);
        driver.beforeFrame();
        replay->RunFrame(kDt);
    }
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(replay->time().frameCount(), live->time().frameCount());
    EXPECT_EQ(replay->scene().FindById(2)->transform().position(), walked);
    EXPECT_EQ(SceneChecksum(*replay), liveChecksum);

    // The control run: as many frames with no input must end in a different checksum, or the match
    // above would prove nothing.
    auto idle = Game();
    idle->RunFrames(static_cast<int>(live->time().frameCount()));
    EXPECT_NE(SceneChecksum(*idle), liveChecksum);
}

TEST(PlaySession, APressThatStartsOnAButtonNeverReachesTheStick) {
    auto rt = Game();
    PlaySession s(*rt);
    s.SetViewport({1920, 1080});
    s.Step(kDt);
    s.PointerDown(kButton);
    for (int i = 0; i < 20; ++i) {
        // The finger leaves the 200 x 200 button at i = 3, at x = 220, yet the press must stay
        // with the button on every later frame.
        s.PointerMove(kButton + eng::Vec2(40.0f * i, 30.0f * i));
        s.Step(kDt);
        EXPECT_FALSE(eng::Input::PointerHeld(*rt));
        EXPECT_FALSE(s.stickView().visible);
    }
    s.PointerUp({900, 700});
    s.Step(kDt);
    // The walker has not left the origin, and the release away from the button did not click.
    EXPECT_EQ(rt->scene().FindById(2)->transform().position(), eng::Vec3(0));
    EXPECT_EQ(rt->store().GetInt("bumps", 0), 0);
}

TEST(PlaySession, TheFloatingStickShowsUnderTheSteeringFinger) {
    auto rt = Game();
    PlaySession s(*rt);
    s.SetViewport({1920, 1080});
    s.Step(kDt);
    EXPECT_FALSE(s.stickView().visible);
    s.PointerDown({800, 600});
    // The move is 300 px but the stick's radius is 100, so the knob stops at 800 + 100 = 900 and
    // the horizontal value is a full 1.
    s.PointerMove({1100, 600});
    s.Step(kDt);
    const StickOverlay v = s.stickView();
    ASSERT_TRUE(v.visible);
    EXPECT_EQ(v.background, eng::Vec2(800, 600));
    EXPECT_EQ(v.handle, eng::Vec2(900, 600)) << "the knob stops at the rim";
    EXPECT_FLOAT_EQ(rt->scene().FindFirst<eng::Joystick>()->Horizontal(), 1);

    // A finger that went down while the stick was hidden does not steer it once it shows.
    s.PointerUp({1100, 600});
    rt->scene().FindFirst<eng::Joystick>()->Hide();
    s.Step(kDt);
    s.PointerDown({800, 600});
    s.Step(kDt);
    // The stick returns while the same finger is still down. The 200 px move that follows would be
    // a full push if that finger were allowed to steer.
    rt->scene().FindById(1)->SetActive(true);
    s.PointerMove({1000, 600});
    s.Step(kDt);
    EXPECT_FALSE(s.stickView().visible);
    EXPECT_EQ(rt->scene().FindFirst<eng::Joystick>()->Horizontal(), 0);
}

// The shipped game from its start-up scene on a new save: the first picture of the park the
// window draws already shows the wallet and the carousel pad's price, not the level's "$0".
TEST(PlaySession, TheFirstDrawnFrameOfTheParkShowsTheWalletAndThePrice) {
    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs apart, and clearing the folder first ensures that the
    // save really is new.
    const fs::path dir = fs::temp_directory_path() / ("idlepark-firstframe-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions options;
    options.savePath = (dir / "save.db").string();
    options.cacheDir = fs::path();
    auto runtime = CreateGame(options);
    PlaySession session(*runtime);
    auto text = [&runtime](const std::string& name) {
        for (eng::UIText* t : runtime->scene().FindAll<eng::UIText>(true))
            if (t->object().name() == name) return t->text();
        // A missing text yields a message that names it, so the comparison fails with the reason.
        return std::string("(no text " + name + ")");
    };
    int frames = 0;
    bool drawn = false;
    while (!drawn && frames < 10) {
        // Stops at the first step that returns true with the park as the current scene. The texts
        // are read without another step, since a later frame could fill them in and hide a late
        // update.
        drawn = session.Step(kDt) && runtime->scene().name() == "IdleBase";
        ++frames;
    }
    ASSERT_TRUE(drawn) << "the park was never drawn";
    EXPECT_EQ(text("MoneyText"), "$50") << "frame " << frames;
    EXPECT_EQ(text("CarouselPadPrice"), "$40") << "frame " << frames;
    runtime.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace app

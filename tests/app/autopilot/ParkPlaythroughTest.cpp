// The real park from a fresh save with nobody but the autopilot at the stick, then a second
// start on that save: what the first run built must come back as it was, through the pads'
// restore, and no coin may appear or vanish on the way.

#include "app/GameSetup.h"
#include "app/autopilot/Autopilot.h"
#include "app/sim/Report.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/InputSystem.h"
#include "game/core/AudioManager.h"
#include "game/core/ParkStats.h"
#include "game/guidance/TutorialManager.h"
#include "game/progression/OpenArea.h"
#include "tests/common/SurvivingState.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// What the economy page (docs/economy.md) promises a fresh save played by the autopilot with
// this test's seed: the carousel's pad within the first minute, the carousel with its seats and
// host and the flying carpet with its first seat within five, and every pad within 55 minutes.
// The stretches in between are medians over seeds, which one seed may miss by a little.
struct Promise {
    const char* pad;   // the pad's object name
    double bySeconds;  // [Units: s] simulated, from the fresh save
};
constexpr Promise kPromised[] = {{"CarouselPad", 60},       {"CarouselSeatPad0", 300}, {"CarouselSeatPad1", 300},
                                 {"CarouselHostPad", 300},  {"FlyingCarpetPad", 300},  {"FlyingCarpetSeatPad0", 300}};
// [Units: s] Every pad of the park is open by then.
constexpr double kWholeParkBy = 55 * 60;

class ParkPlaythroughTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t kSeed = 1;
    // [Units: s] Played with the autopilot from the fresh save in every test run; the whole
    // park's run (scripts/park-e2e.sh) sets IDLEPARK_PLAYTHROUGH_SECONDS on a release build.
    static constexpr double kPlaySeconds = 300;
    // [Units: s] With the stick let go, how long no pad may open before the run counts as
    // settled: longer than the longest delayed reveal after an opening (a seat upgrade's next
    // pad, 9.1 s after its last coin), so nothing the save already implies is still on its way.
    static constexpr double kQuietSeconds = 10;
    // [Units: s] A player left standing on a pad pays it off in well under this.
    static constexpr double kMostSettling = 60;
    // [Units: s] Of the second start before it is looked at: the restored chains settle in
    // the first frames.
    static constexpr double kRestartSeconds = 1;

    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("idlepark-playthrough-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static double PlaySeconds() {
        const char* env = std::getenv("IDLEPARK_PLAYTHROUGH_SECONDS");
        if (!env || !*env) return kPlaySeconds;
        char* end = nullptr;
        const double seconds = std::strtod(env, &end);
        if (*end != '\0' || !(seconds > 0)) {
            ADD_FAILURE() << "IDLEPARK_PLAYTHROUGH_SECONDS: expected a number of seconds above 0, got " << env;
            return kPlaySeconds;
        }
        return seconds;
    }

    std::unique_ptr<eng::Runtime> Start() {
        GameOptions options;
        options.level = "IdleBase";
        options.savePath = (dir_ / "save.db").string();
        options.seed = kSeed;
        options.cacheDir = dir_ / "cache";
        return CreateGame(options);
    }

    // Adds the pads paid off since the last look, with the time they were first seen open.
    static void NoteOpenings(eng::Runtime& runtime, std::map<int, double>& opened) {
        for (const game::OpenArea* pad : runtime.scene().FindAll<game::OpenArea>(true))
            if (pad->Started() && pad->currentPrice == 0)
                opened.emplace(pad->object().id(), runtime.time().unscaledTime());
    }

    static std::uint64_t OpenAreaSounds(eng::Runtime& runtime) {
        auto* device = eng::NullAudioDevice::Find(runtime);
        auto* audio = game::AudioManager::Instance(runtime);
        if (!device || !audio || !audio->openAreaAudio || !audio->openAreaAudio->clip) return 0;
        const eng::AudioClip& clip = *audio->openAreaAudio->clip;
        const std::string name = clip.name.empty() ? clip.object().name() : clip.name;
        const auto it = device->startsByClip().find(name);
        return it == device->startsByClip().end() ? 0 : it->second;
    }

    // Each promise the run was long enough to judge; the openings listed on failure.
    static void CheckPromises(eng::Runtime& runtime, const std::map<int, double>& opened, double playSeconds) {
        std::string seen;
        for (const auto& [id, at] : opened) seen += " " + runtime.scene().FindById(id)->name() + "@" + std::to_string(static_cast<int>(at));
        SCOPED_TRACE("opened:" + seen);
        auto openedBy = [&](int id, double limit) {
            const auto it = opened.find(id);
            return it != opened.end() && it->second <= limit + eng::Time::kTolerance;
        };
        for (const Promise& promise : kPromised) {
            if (promise.bySeconds > playSeconds) continue;
            const eng::SceneObject* pad = runtime.scene().FindByName(promise.pad);
            ASSERT_NE(pad, nullptr) << "the park has no pad " << promise.pad;
            EXPECT_TRUE(openedBy(pad->id(), promise.bySeconds)) << promise.pad << " by " << promise.bySeconds << " s";
        }
        if (playSeconds < kWholeParkBy) return;
        for (const game::OpenArea* pad : runtime.scene().FindAll<game::OpenArea>(true))
            EXPECT_TRUE(openedBy(pad->object().id(), kWholeParkBy)) << pad->object().name() << " by " << kWholeParkBy << " s";
    }

    fs::path dir_;
};

TEST_F(ParkPlaythroughTest, WhatTheAutopilotBuildsComesBackOnTheNextStartWithEveryCoin) {
    game::test::SurvivingState atEnd;
    std::map<int, double> opened;
    long long heldAtEnd = 0;
    {
        std::unique_ptr<eng::Runtime> runtime = Start();
        const int levelIds = game::test::LevelIdLimit(runtime->scene());
        // Before the first frame: the level's wallet and piles, and nothing paid on any pad.
        const long long heldAtStart = MoneyHeld(*runtime);
        Autopilot pilot(*runtime);
        const double playSeconds = PlaySeconds();
        while (runtime->time().unscaledTime() < playSeconds - eng::Time::kTolerance) {
            pilot.BeforeFrame();
            runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
            NoteOpenings(*runtime, opened);
        }
        CheckPromises(*runtime, opened, playSeconds);

        // The stick let go: whatever was opening finishes, and the last opening's delayed
        // reveals land.
        eng::InputSystem& input = runtime->System<eng::InputSystem>();
        input.SetScriptedStick(eng::Vec2(0));
        input.SetScriptedPointer(false);
        const double settleEnd = runtime->time().unscaledTime() + kMostSettling;
        double lastOpening = runtime->time().unscaledTime();
        while (runtime->time().unscaledTime() - lastOpening < kQuietSeconds && runtime->time().unscaledTime() < settleEnd) {
            runtime->RunFrame(eng::Runtime::kHeadlessFrameTime);
            const std::size_t before = opened.size();
            NoteOpenings(*runtime, opened);
            if (opened.size() != before) lastOpening = runtime->time().unscaledTime();
        }
        ASSERT_LT(runtime->time().unscaledTime(), settleEnd) << "pads kept opening with the stick let go";

        heldAtEnd = MoneyHeld(*runtime);
        EXPECT_EQ(heldAtEnd, heldAtStart + game::ParkStats::Of(*runtime).moneyPaid())
            << "the wallet, the piles and the pads hold more or less than the start and what visitors paid";
        atEnd = game::test::CaptureSurvivingState(*runtime, levelIds);
        EXPECT_EQ(atEnd.openPads.size(), opened.size());
    }

    std::unique_ptr<eng::Runtime> runtime = Start();
    const int levelIds = game::test::LevelIdLimit(runtime->scene());
    EXPECT_EQ(MoneyHeld(*runtime), heldAtEnd) << "the restart found other amounts than the first run left";
    runtime->RunFor(kRestartSeconds);
    const game::test::SurvivingState restored = game::test::CaptureSurvivingState(*runtime, levelIds);
    EXPECT_EQ(game::test::SurvivingStateDiff(atEnd, restored, runtime->scene()), "");
    // Restored, not bought again: no opening sound, and no tour of what the pads open.
    EXPECT_EQ(OpenAreaSounds(*runtime), 0u);
    auto* tour = game::TutorialManager::Instance(*runtime);
    ASSERT_NE(tour, nullptr);
    EXPECT_FALSE(tour->tutorialRunning);
    EXPECT_EQ(MoneyHeld(*runtime), heldAtEnd + game::ParkStats::Of(*runtime).moneyPaid());
}

}  // namespace
}  // namespace app

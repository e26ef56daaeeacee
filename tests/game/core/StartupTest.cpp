/*
 * Checks the way from the start-up scene to the park, and how Instance finds a level's managers.
 * The start-up scene waits for the publisher SDK's ready signal and then has the park loaded at
 * the end of the frame. SilentSdk takes the SDK's place where a test must choose when ready
 * arrives. The manager tests use small inline levels instead and look at creation, caching and
 * separation between runtimes.
 */
#include "engine/sdk/PublisherSdk.h"
#include "game/GameModule.h"
#include "game/core/Economy.h"
#include "game/core/GameManager.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using eng::test::TestRuntime;

// An SDK that never reports ready, as a publisher's service might when it is down.
class SilentSdk : public eng::PublisherSdk {
public:
    using PublisherSdk::PublisherSdk;
    // Stores the listener without calling it, so ready arrives only through ReportReady.
    void AddReadyListener(std::function<void()> l) override { listeners.push_back(std::move(l)); }
    void Initialize() override { ++initializeCalls; }
    void GameStarted(std::function<void()>) override {}
    // Calls the listeners at once and keeps them, so a second call would reach them again.
    void ReportReady() {
        for (auto& l : listeners) l();
    }
    std::vector<std::function<void()>> listeners;
    int initializeCalls = 0;
};

class StartupTest : public ::testing::Test {
protected:
    TestRuntime t;
    void SetUp() override {
        RegisterAllComponents(t.runtime.registry());
        t.UseLevelsFolder();
    }
    std::vector<std::string> LogTexts() {
        std::vector<std::string> out;
        for (auto& e : t.log().entries()) out.push_back(e.text);
        return out;
    }
};

TEST_F(StartupTest, ReadyOnTheNextFrameLoadsTheParkAndTheGameStartsAFrameLater) {
    t.runtime.LoadScene("Startup");
    EXPECT_EQ(t.scene().name(), "Startup");
    t.Frames(1);  // ready arrives, the load happens at the end of this frame
    EXPECT_EQ(t.scene().name(), "IdleBase");
    EXPECT_FALSE(t.log().Contains("Game is started"));
    t.Frames(1);
    // Compares the whole log in order, so one extra or missing message fails as well.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Loaded scene Startup", "TolvekVaro SDK is ready. Starting the game...",
                                                    "Loaded scene IdleBase", "Game is started"}));
    t.Frames(60);
    EXPECT_EQ(LogTexts().size(), 4u);  // ready is reported once
}

TEST_F(StartupTest, ParkStaysUnloadedWhileTheSdkHoldsReadyBack) {
    // Installed before the scene loads, so that the start-up component registers with this SDK.
    auto& sdk = t.runtime.InstallAs<eng::PublisherSdk>(std::make_unique<SilentSdk>(t.runtime));
    t.runtime.LoadScene("Startup");
    // No time limit may load the park on its own, however long the wait.
    t.Seconds(30);
    EXPECT_EQ(t.scene().name(), "Startup");
    EXPECT_EQ(static_cast<SilentSdk&>(sdk).initializeCalls, 1);
    static_cast<SilentSdk&>(sdk).ReportReady();
    // ReportReady only asks for the load, which happens at the end of this frame.
    t.Frames(1);
    EXPECT_EQ(t.scene().name(), "IdleBase");
}

TEST_F(StartupTest, LateReadyAfterTheStartupSceneIsGoneDoesNothing) {
    auto& sdk = static_cast<SilentSdk&>(t.runtime.InstallAs<eng::PublisherSdk>(std::make_unique<SilentSdk>(t.runtime)));
    t.runtime.LoadScene("Startup");
    t.runtime.LoadScene("IdleBase");  // the start-up component is destroyed
    sdk.ReportReady();                // must not reach the destroyed component
    t.Frames(2);
    // SilentSdk never drops a listener, so the callback still runs and has to notice by itself
    // that its component is gone.
    EXPECT_FALSE(t.log().Contains("TolvekVaro SDK is ready"));
}

TEST_F(StartupTest, GameManagerSetsTheTargetFrameRateWhenCreatedAndEconomyDefaultsToZero) {
    t.LoadLevel({{"format", 1}, {"scene", "T"}, {"objects", {
        {{"id", 1}, {"components", {{{"type", "GameManager"}}}}},
        {{"id", 2}, {"components", {{{"type", "Economy"}, {"carouselValue", 9}}}}},
    }}});
    // No frame has run, so creating the component is enough to set the rate.
    EXPECT_EQ(t.runtime.time().targetFrameRate(), GameManager::kTargetFrameRate);
    Economy* e = Economy::Instance(t.runtime);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->carouselValue, 9);
    // The level gives only carouselValue; fields it leaves out stay at 0.
    EXPECT_EQ(e->receptionValue, 0);
    EXPECT_EQ(e->iceCreamValue, 0);
}

TEST_F(StartupTest, InstanceFindsActiveManagersCachesThemAndSearchesAgainAfterADestroy) {
    t.LoadLevel({{"format", 1}, {"scene", "T"}, {"objects", {
        {{"id", 1}, {"active", false}, {"components", {{{"type", "Economy"}}}}},
        {{"id", 2}, {"active", false}, {"components", {{{"type", "Economy"}}}}},
    }}});
    eng::SceneObject& first = *t.scene().FindById(1);
    eng::SceneObject& second = *t.scene().FindById(2);
    EXPECT_EQ(Economy::Instance(t.runtime), nullptr);  // inactive managers are not found

    first.SetActive(true);
    Economy* cached = Economy::Instance(t.runtime);
    EXPECT_EQ(cached, first.GetComponent<Economy>());
    second.SetActive(true);
    // Both are active now, so only the cached result keeps the answer the same.
    EXPECT_EQ(Economy::Instance(t.runtime), cached);  // the second is never returned while the first lives

    t.scene().Destroy(first);
    // The cached manager is destroyed, so this call must search again rather than return a stale
    // pointer.
    EXPECT_EQ(Economy::Instance(t.runtime), second.GetComponent<Economy>());
    t.scene().Destroy(second);
    EXPECT_EQ(Economy::Instance(t.runtime), nullptr);
}

TEST_F(StartupTest, InstanceIsNeverCarriedIntoAnotherRuntime) {
    // Both runtimes load the same level, so the managers differ only in the runtime they belong
    // to.
    const nlohmann::json level = {{"format", 1}, {"scene", "T"}, {"objects", {{{"id", 1}, {"components", {{{"type", "Economy"}}}}}}}};
    t.LoadLevel(level);
    Economy* here = Economy::Instance(t.runtime);
    TestRuntime other;
    RegisterAllComponents(other.runtime.registry());
    other.LoadLevel(level);
    Economy* there = Economy::Instance(other.runtime);
    EXPECT_NE(here, there);
    EXPECT_EQ(&there->runtime(), &other.runtime);
    // Asked again after the other runtime's lookup, since a single cache shared by both would now
    // return the other manager.
    EXPECT_EQ(Economy::Instance(t.runtime), here);
}

}  // namespace
}  // namespace game

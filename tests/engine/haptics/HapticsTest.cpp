/*
 * Checks which haptic pulses are felt and what the backend records of them, with and without a
 * HapticController in the level. Tests send pulses through Haptics::Pulse, whose result says
 * whether the pulse was felt, then read the backend's total, its count per preset and its list of
 * recent pulses. The record belongs to the runtime, so each test starts with an empty one.
 */
#include "engine/haptics/Haptics.h"
#include "engine/haptics/HapticsModule.h"
#include "engine/level/LevelError.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace eng::test {
namespace {

using nlohmann::json;

class HapticsTest : public ::testing::Test {
protected:
    TestRuntime t;
    // The component type has to be registered before LoadController or a test loads a level that
    // names it.
    void SetUp() override { RegisterHapticsComponents(t.runtime.registry()); }
    void LoadController(bool enabled) {
        t.LoadLevel({{"format", 1},
                     {"scene", "Haptics"},
                     {"objects", json::array({{{"id", 1}, {"name", "Settings"},
                                                {"components", json::array({{{"type", "HapticController"}, {"enabled", enabled}}})}}})}});
    }
    HapticBackend& Backend() { return Haptics::Backend(t.runtime); }
};

TEST_F(HapticsTest, WithoutAControllerEveryPulseIsFeltAndRecorded) {
    t.Frames(30);
    EXPECT_TRUE(Haptics::Pulse(t.runtime, HapticPreset::Success));
    ASSERT_EQ(Backend().recent().size(), 1u);
    const HapticPulse& p = Backend().recent().front();
    EXPECT_EQ(p.preset, HapticPreset::Success);
    EXPECT_FALSE(p.forced);
    // 30 frames of 1/60 s make 0.5 s, so a pulse is stamped with the runtime's time rather than
    // the wall clock.
    EXPECT_NEAR(p.time, 0.5, 1e-9);
}

TEST_F(HapticsTest, DisabledControllerSilencesPulsesButForcedOnesAreFelt) {
    LoadController(false);
    EXPECT_FALSE(Haptics::Pulse(t.runtime, HapticPreset::MediumImpact));
    EXPECT_FALSE(Haptics::Pulse(t.runtime, HapticPreset::LightImpact, false));
    // Refused pulses leave no trace in the record, so the forced one below is the first to be
    // counted.
    EXPECT_EQ(Backend().count(), 0u);
    EXPECT_TRUE(Haptics::Pulse(t.runtime, HapticPreset::LightImpact, true));
    ASSERT_EQ(Backend().count(), 1u);
    EXPECT_TRUE(Backend().recent().back().forced);

    // The player's switch is the component's own flag: turning it on lets pulses through,
    // also while its object is switched off (a closed settings panel).
    auto& controller = *t.scene().FindByName("Settings")->GetComponent<HapticController>();
    controller.SetEnabled(true);
    EXPECT_TRUE(Haptics::Pulse(t.runtime, HapticPreset::MediumImpact));
    t.scene().FindByName("Settings")->SetActive(false);
    EXPECT_TRUE(Haptics::Pulse(t.runtime, HapticPreset::MediumImpact));
    controller.SetEnabled(false);
    EXPECT_FALSE(Haptics::Pulse(t.runtime, HapticPreset::MediumImpact));
    // Of the four MediumImpact pulses, the first and last met a disabled controller and were
    // refused, which leaves two.
    EXPECT_EQ(Backend().count(HapticPreset::MediumImpact), 2u);
}

// The second controller sits on an inactive object and still counts, so switching an object off
// does not get round the rule of one per level.
TEST_F(HapticsTest, TwoControllersInALevelAreALoadErrorNamingBoth) {
    const json controller = json::array({{{"type", "HapticController"}}});
    try {
        t.LoadLevel({{"format", 1},
                     {"scene", "Haptics"},
                     {"objects", json::array({{{"id", 4}, {"name", "Settings"}, {"components", controller}},
                                              {{"id", 9}, {"name", "Spare"}, {"active", false}, {"components", controller}}})}},
                    "two.json");
        // Reached only if the load did not throw.
        FAIL() << "a level with two haptics switches loaded";
    } catch (const LevelError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("two.json"), std::string::npos) << what;
        EXPECT_NE(what.find("objects 4, 9"), std::string::npos) << what;
    }
}

TEST_F(HapticsTest, RecordKeepsRecentPulsesAndCountsAll) {
    // Ten more than the list holds: count() keeps the full total while recent() stays at its
    // limit.
    const std::size_t n = HapticBackend::kKeptPulses + 10;
    for (std::size_t i = 0; i < n; ++i) Haptics::Pulse(t.runtime, HapticPreset::LightImpact);
    EXPECT_EQ(Backend().count(), n);
    EXPECT_EQ(Backend().recent().size(), HapticBackend::kKeptPulses);
}

}  // namespace
}  // namespace eng::test

/*
 * Checks that a tap on a settings switch reaches the store, the on and off images and the mixer or
 * haptics behind it, and is confirmed by a cue and a pulse. The fixture's tests load a small level
 * built by Panel, seeding the store first where a stored value matters, then call Settings
 * directly or by operation name and read the results from the null audio device, the haptics
 * backend and the store. Two further tests load the shipped IdleBase scene instead.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/haptics/Haptics.h"
#include "engine/level/LevelError.h"
#include "game/GameModule.h"
#include "engine/ui/UIButton.h"
#include "game/core/Settings.h"
#include "tests/common/GameLevel.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::json;

// The panel and its switch images; ids 1000 up.
std::vector<json> Panel(bool withHaptics = true) {
    std::vector<json> objects;
    // A name's position sets its id: "MusicOn" is at index 4 and becomes 1004, which the
    // references below and the tests rely on. Inserting a name in the middle would shift the ids
    // after it. Only the panel itself, index 0, starts hidden.
    const char* names[] = {"Panel", "PrivacySettings", "PrivacyPolicy", "TermsOfUse", "MusicOn", "MusicOff",
                           "SoundsOn", "SoundsOff", "HapticOn", "HapticOff", "AwayOn", "AwayOff"};
    for (int i = 0; i < 12; ++i) objects.push_back({{"id", 1000 + i}, {"name", names[i]}, {"active", i != 0}});
    objects.push_back({{"id", 1100}, {"name", "Settings"},
                       {"components", {{{"type", "Settings"}, {"settingsPanel", "#1000"}, {"privacySettingsButton", "#1001"},
                                        {"privacyPolicyButton", "#1002"}, {"termsOfUseButton", "#1003"},
                                        {"musicOnImage", "#1004"}, {"musicOffImage", "#1005"},
                                        {"soundsOnImage", "#1006"}, {"soundsOffImage", "#1007"},
                                        {"hapticOnImage", "#1008"}, {"hapticOffImage", "#1009"},
                                        {"awayOnImage", "#1010"}, {"awayOffImage", "#1011"},
                                        {"hapticController", "#7"}}}}});
    // Works on the last object's first component, so the Settings object must stay the last one
    // pushed.
    if (!withHaptics) objects.back()["components"][0].erase("hapticController");
    return objects;
}

class SettingsTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    // Called by the tests rather than run as SetUp, so that a test can write to the store before
    // the level loads and Settings reads it.
    void Start() {
        RegisterAllComponents(t.runtime.registry());
        t.LoadLevel(test::LevelWith(Panel()));
        t.Frames(1);
    }
    Settings& S() { return *t.scene().FindById(1100)->GetComponent<Settings>(); }
    bool Shown(int id) { return t.scene().FindById(id)->activeSelf(); }
    float Db(int mixerId) {
        // 99 is neither of the levels the tests expect, so a GetFloat that writes nothing makes
        // the check fail instead of passing as 0 dB.
        float db = 99;
        t.scene().FindById(mixerId)->GetComponent<eng::AudioMixer>()->GetFloat("MasterVolume", db);
        return db;
    }
    std::uint64_t Pulses() { return eng::Haptics::Backend(t.runtime).count(); }
    bool HapticsOn() { return t.scene().FindById(test::ids::kHaptics)->GetComponent<eng::HapticController>()->enabled(); }
};

// With an empty store the defaults differ: music and sounds count as on at 0 dB, haptics as off.
TEST_F(SettingsTest, FreshInstallPlaysMusicAndSoundsWithHapticsOff) {
    Start();
    EXPECT_EQ(Db(test::ids::kMusicMixer), 0);
    EXPECT_EQ(Db(test::ids::kSoundsMixer), 0);
    EXPECT_TRUE(Shown(1004));
    EXPECT_FALSE(Shown(1005));
    EXPECT_TRUE(Shown(1006));
    EXPECT_FALSE(Shown(1008));
    EXPECT_TRUE(Shown(1009));
    EXPECT_FALSE(HapticsOn());
}

// The new setting applies before the tap's pulse. Switching on therefore counts one pulse and
// switching off none, leaving before + 1 after both taps. The -1 fallback tells a missing key from
// a stored 0.
TEST_F(SettingsTest, TheFirstHapticsTapIsFeltAndTheSecondIsNot) {
    Start();
    const auto before = Pulses();
    S().ToggleHaptic();
    EXPECT_EQ(t.runtime.store().GetInt("haptic", -1), 1);
    EXPECT_TRUE(HapticsOn());
    EXPECT_EQ(Pulses(), before + 1);
    S().ToggleHaptic();
    EXPECT_EQ(t.runtime.store().GetInt("haptic", -1), 0);
    EXPECT_FALSE(HapticsOn());
    EXPECT_EQ(Pulses(), before + 1);
}

// Only 1 means on. The tap must store 1 outright: a flip computed as 1 - 5 would store -4, which
// is off again.
TEST_F(SettingsTest, AStoredFiveCountsAsOffAndOneTapTurnsItOn) {
    t.runtime.store().SetInt("music", 5);
    Start();
    EXPECT_EQ(Db(test::ids::kMusicMixer), eng::AudioMixer::kSilenceDb);
    EXPECT_TRUE(Shown(1005));
    S().ToggleMusic();
    EXPECT_EQ(t.runtime.store().GetInt("music", -1), 1);
    EXPECT_EQ(Db(test::ids::kMusicMixer), 0);
    EXPECT_EQ(Db(test::ids::kSoundsMixer), 0);
}

// The cue is started in both directions, but the mixer changes first, so the switch-off cue plays
// at gain 0 and the switch-on cue is heard.
TEST_F(SettingsTest, SwitchingSoundsOffSilencesItsOwnCue) {
    Start();
    auto* device = eng::NullAudioDevice::Find(t.runtime);
    S().ToggleSounds();
    ASSERT_FALSE(device->oneShots().empty());
    EXPECT_EQ(device->oneShots().back().clip, "toggleSettings");
    EXPECT_EQ(device->oneShots().back().gain, 0);
    S().ToggleSounds();
    EXPECT_GT(device->oneShots().back().gain, 0);
}

// Panel makes all three buttons active, so the two hidden ones were hidden by Settings. The store
// is copied after opening, which limits the comparison to what closing does.
TEST_F(SettingsTest, OpeningOffersOnlyThePrivacySettingsAndClosingStoresNothing) {
    Start();
    S().OpenSettingPanel();
    EXPECT_TRUE(Shown(1000));
    EXPECT_TRUE(Shown(1001));
    EXPECT_FALSE(Shown(1002));
    EXPECT_FALSE(Shown(1003));
    const auto stored = t.runtime.store().All();
    S().CloseSettingsPanel();
    EXPECT_FALSE(Shown(1000));
    EXPECT_EQ(t.runtime.store().All(), stored);
    // The panel's buttons reach the same operations by name.
    EXPECT_TRUE(S().CallOperation("OpenSettingPanel"));
    EXPECT_TRUE(Shown(1000));
}

TEST_F(SettingsTest, EveryOpenCloseAndSwitchIsConfirmedByItsCueAndOneMediumPulse) {
    t.runtime.store().SetInt(Settings::kHapticKey, 1);  // pulses are felt
    Start();
    auto* device = eng::NullAudioDevice::Find(t.runtime);
    struct Case {
        const char* operation;
        const char* cue;
    } cases[] = {{"OpenSettingPanel", "openSettings"}, {"ToggleMusic", "toggleSettings"},
                 {"ToggleMusic", "toggleSettings"},    {"CloseSettingsPanel", "closeSettings"}};
    // The cases run in order on one panel: open, music off, music on, close. Counts are taken
    // afresh each time, and comparing the total with the MediumImpact count rules out an extra
    // pulse of another kind. Muted music leaves the cue audible because cues go through the sounds
    // mixer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const std::size_t cues = device->oneShots().size();
        const auto medium = eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::MediumImpact);
        const auto pulses = Pulses();
        ASSERT_TRUE(S().CallOperation(c.operation));
        ASSERT_EQ(device->oneShots().size(), cues + 1);
        EXPECT_EQ(device->oneShots().back().clip, c.cue);
        EXPECT_GT(device->oneShots().back().gain, 0);
        EXPECT_EQ(eng::Haptics::Backend(t.runtime).count(eng::HapticPreset::MediumImpact), medium + 1);
        EXPECT_EQ(Pulses(), pulses + 1);  // and no other pulse
    }
}

// "Park runs while away" is stored like the other switches and read at the next start; the
// panel only shows it.
TEST_F(SettingsTest, TheParkRunsWhileAwayUntilATapStoresOff) {
    Start();
    EXPECT_TRUE(Shown(1010));
    EXPECT_FALSE(Shown(1011));
    // Showing the default writes nothing; the key first appears with a tap.
    EXPECT_FALSE(t.runtime.store().HasKey(Settings::kAwayKey));
    ASSERT_TRUE(S().CallOperation("ToggleAway"));
    EXPECT_EQ(t.runtime.store().GetInt(Settings::kAwayKey, -1), 0);
    EXPECT_FALSE(Shown(1010));
    EXPECT_TRUE(Shown(1011));
    ASSERT_TRUE(S().CallOperation("ToggleAway"));
    EXPECT_EQ(t.runtime.store().GetInt(Settings::kAwayKey, -1), 1);
    EXPECT_TRUE(Shown(1010));
}

// The shipped panel's button flips the stored switch and its label.
TEST(ShippedSettingsPanel, TheAwayButtonFlipsTheStoredSwitch) {
    // These ids belong to objects in the shipped IdleBase level and must change together with it.
    constexpr int kSettings = 400, kAwayButton = 340, kAwayOn = 341, kAwayOff = 342;
    eng::test::TestRuntime t;
    RegisterAllComponents(t.runtime.registry());
    t.UseLevelsFolder();
    t.runtime.store().SetInt(Settings::kAwayKey, 0);
    t.runtime.LoadScene("IdleBase");
    t.Frames(1);
    EXPECT_FALSE(t.scene().FindById(kAwayOn)->activeSelf());
    EXPECT_TRUE(t.scene().FindById(kAwayOff)->activeSelf());
    // As the player does it: the panel opened first, its button then tapped.
    t.scene().FindById(kSettings)->GetComponent<Settings>()->OpenSettingPanel();
    ASSERT_TRUE(t.scene().FindById(kAwayButton)->GetComponent<eng::UIButton>()->Click());
    EXPECT_EQ(t.runtime.store().GetInt(Settings::kAwayKey, -1), 1);
    EXPECT_TRUE(t.scene().FindById(kAwayOn)->activeSelf());
    EXPECT_FALSE(t.scene().FindById(kAwayOff)->activeSelf());
}

TEST_F(SettingsTest, APanelWithoutTheHapticsSwitchIsALoadError) {
    RegisterAllComponents(t.runtime.registry());
    try {
        // FAIL records the failure and returns from the test, so the catch below sees only an
        // error from loading. The message must name both the file and the missing field.
        t.LoadLevel(test::LevelWith(Panel(false)), "panel.json");
        FAIL() << "a settings panel without its haptics switch loaded";
    } catch (const eng::LevelError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("panel.json"), std::string::npos) << what;
        EXPECT_NE(what.find("hapticController"), std::string::npos) << what;
    }
}

// The shipped park: its tune loops through the music mixer from the start, so the Music
// switch is something the player hears.
TEST(ParkMusicTest, TheTuneLoopsThroughTheMusicMixerAndTheMusicSwitchSilencesIt) {
    eng::test::TestRuntime t{2};
    RegisterAllComponents(t.runtime.registry());
    t.UseLevelsFolder();
    t.runtime.LoadScene("IdleBase");
    t.Frames(2);
    auto* device = eng::NullAudioDevice::Find(t.runtime);
    ASSERT_NE(device, nullptr);
    const eng::VoiceStart* music = nullptr;
    for (const auto& v : device->played())
        if (!v.oneShot && v.clip == "parkMusic") music = &v;
    ASSERT_NE(music, nullptr) << "no tune started";
    // The id is copied before time runs on, since voices started later could move the entry that
    // music points to.
    const int voice = music->id;
    EXPECT_TRUE(music->loop);
    t.Seconds(30);  // far past the tune's length: it goes round
    EXPECT_TRUE(device->IsPlaying(voice));
    const float audible = device->VoiceGain(voice);
    EXPECT_GT(audible, 0);

    Settings& settings = *t.scene().FindFirst<Settings>();
    settings.ToggleMusic();
    // Plain conversion of -80 dB gives 10^(-80/20) = 0.0001. The exact 0 expected here means the
    // mixer's lowest level counts as full silence.
    EXPECT_EQ(device->VoiceGain(voice), 0);  // the music mixer at -80 dB
    EXPECT_TRUE(device->IsPlaying(voice));   // muted, not stopped: it comes back in step
    settings.ToggleMusic();
    EXPECT_FLOAT_EQ(device->VoiceGain(voice), audible);
}

}  // namespace
}  // namespace game

/*
 * Checks the audio manager's rising pitches, mixer switches and cue routing against a null device
 * that records each one-shot. SetUp loads a level with two mixers and eight cue sources, then adds
 * a Picker that triggers pickups and hand-overs in chosen frames. The ramp tests run frames and
 * compare the recorded pitches with the source's current pitch, which is the one the next play
 * will use. Their sums take 60 frames to the second, so a 2 s wait is 120 frames.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/core/FieldBinder.h"
#include "game/core/AudioManager.h"
#include "game/core/AudioModule.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace game {
namespace {

using nlohmann::json;

// Stands in for the player's item stack: picks items up from OnFrame (loop step 4) in the
// frames it is given, and can destroy itself right after.
class Picker : public eng::Component {
public:
    // Frame numbers as time().frameCount() gives them; fill these before running the frames they
    // name.
    std::set<std::uint64_t> getFrames;
    std::set<std::uint64_t> giveFrames;
    bool destroyAfterFirst = false;

    void OnFrame() override {
        const std::uint64_t f = time().frameCount();
        AudioManager* m = AudioManager::Instance(*this);
        if (getFrames.count(f)) m->PlayGetItemAudio();
        if (giveFrames.count(f)) m->PlayGiveItemAudio();
        // Comes after the plays, so the manager has already begun its reset wait when the caller
        // goes away.
        if (destroyAfterFirst && (getFrames.count(f) || giveFrames.count(f))) runtime().Destroy(object());
    }
};

// Clip and source share one object, so the source names its own id as the clip. Output "#2" routes
// it through the Sounds mixer, and the 0.5 volume is the gain expected while that mixer is at 0
// dB.
json Cue(int id, const char* clip) {
    return {{"id", id},
            {"name", clip},
            {"components",
             {{{"type", "AudioClip"}, {"name", clip}, {"frequency", 880}, {"length", 0.1}},
              {{"type", "AudioSource"}, {"clip", "#" + std::to_string(id)}, {"output", "#2"}, {"volume", 0.5}}}}};
}

class AudioManagerTest : public ::testing::Test {
protected:
    eng::test::TestRuntime t;
    AudioManager* manager = nullptr;
    eng::AudioSource* getSource = nullptr;
    eng::AudioSource* giveSource = nullptr;
    eng::NullAudioDevice* device = nullptr;
    Picker* picker = nullptr;

    void SetUp() override {
        RegisterAudioComponents(t.runtime.registry());
        t.LoadLevel({{"format", 1},
                     {"scene", "Audio"},
                     {"objects",
                      {{{"id", 1}, {"name", "Music"}, {"components", {{{"type", "AudioMixer"}}}}},
                       {{"id", 2}, {"name", "Sounds"}, {"components", {{{"type", "AudioMixer"}}}}},
                       Cue(10, "openSettings"),
                       Cue(11, "closeSettings"),
                       Cue(12, "toggleSettings"),
                       Cue(13, "getItem"),
                       Cue(14, "giveItem"),
                       Cue(15, "collectMoney"),
                       Cue(16, "openArea"),
                       Cue(17, "reception"),
                       {{"id", 100},
                        {"name", "AudioManager"},
                        {"components",
                         {{{"type", "AudioManager"},
                           {"openSettingsAudio", "#10"},
                           {"closeSettingsAudio", "#11"},
                           {"toggleSettingsAudio", "#12"},
                           {"getItemAudio", "#13"},
                           {"giveItemAudio", "#14"},
                           {"musicMixer", "#1"},
                           {"soundsMixer", "#2"},
                           {"collectMoneyAudio", "#15"},
                           {"openAreaAudio", "#16"},
                           {"receptionAudio", "#17"}}}}}}}});
        // These lookups need the loaded level, so they follow LoadLevel.
        manager = AudioManager::Instance(t.runtime);
        getSource = t.scene().FindById(13)->GetComponent<eng::AudioSource>();
        giveSource = t.scene().FindById(14)->GetComponent<eng::AudioSource>();
        device = eng::NullAudioDevice::Find(t.runtime);
        // Added before any frame runs, so the picker is present from the first frame on.
        picker = &t.scene().CreateObject("Player").AddComponent<Picker>();
    }

    // Keeps the order in which the device recorded the plays, so index 0 is the first pickup.
    std::vector<float> PitchesOf(const std::string& clip) const {
        std::vector<float> out;
        for (const auto& s : device->oneShots())
            if (s.clip == clip) out.push_back(s.pitch);
        return out;
    }
    std::vector<std::uint64_t> FramesOf(const std::string& clip) const {
        std::vector<std::uint64_t> out;
        for (const auto& s : device->oneShots())
            if (s.clip == clip) out.push_back(s.frame);
        return out;
    }
};

void ExpectPitches(const std::vector<float>& got, const std::vector<float>& want) {
    // A size mismatch returns from this helper before the loop can index past the end, but the
    // calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    // The tolerance absorbs the float error of adding 0.1 repeatedly.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "one shot " << i;
}

TEST_F(AudioManagerTest, FivePickupsHalfASecondApartRiseAndResetTwoSecondsAfterTheLast) {
    // The pickups are 30 frames apart, well inside the 120-frame wait, so each one puts the reset
    // off again.
    picker->getFrames = {10, 40, 70, 100, 130};
    t.Frames(130);
    ExpectPitches(PitchesOf("getItem"), {1.0f, 1.1f, 1.2f, 1.3f, 1.4f});
    EXPECT_EQ(FramesOf("getItem"), (std::vector<std::uint64_t>{10, 40, 70, 100, 130}));
    // The fifth pickup played at 1.4 and then raised the source one step for a sixth.
    EXPECT_NEAR(getSource->pitch, 1.5f, 1e-5f);
    // A 2 s wait begun in frame 130 ends in frame 250.
    t.Frames(119);
    // This is frame 249, the last one before the reset.
    EXPECT_NEAR(getSource->pitch, 1.5f, 1e-5f);
    t.Frames(1);
    // Compared exactly, because the reset puts back 1.0 itself rather than stepping down to it.
    EXPECT_EQ(getSource->pitch, 1.0f);
}

TEST_F(AudioManagerTest, PickupInTheFrameTheResetFallsDueKeepsRising) {
    picker->getFrames = {10, 130};  // the reset of frame 10 is due in 130's routine step
    t.Frames(131);
    // The pickup in frame 130 comes ahead of the due reset and must cancel it. A reset run first
    // would make the second pitch 1.0, and one run afterwards would leave the source at 1.0
    // instead of 1.2.
    ExpectPitches(PitchesOf("getItem"), {1.0f, 1.1f});
    EXPECT_NEAR(getSource->pitch, 1.2f, 1e-5f);
}

TEST_F(AudioManagerTest, PickupAfterTheQuietTimeStartsFromOne) {
    picker->getFrames = {10, 160};  // 2.5 s apart
    t.Frames(161);
    // The first pickup's reset ran in frame 130, 30 frames before the second pickup, so the ramp
    // starts over.
    ExpectPitches(PitchesOf("getItem"), {1.0f, 1.0f});
    EXPECT_NEAR(getSource->pitch, 1.1f, 1e-5f);
}

TEST_F(AudioManagerTest, GetAndGiveRampsAreIndependent) {
    picker->getFrames = {10, 20, 30};
    // The hand-overs are 75 frames apart, so the second still rises to 1.1. The pickups in between
    // must neither raise its pitch nor restart its wait.
    picker->giveFrames = {25, 100};
    t.Frames(100);
    ExpectPitches(PitchesOf("getItem"), {1.0f, 1.1f, 1.2f});
    ExpectPitches(PitchesOf("giveItem"), {1.0f, 1.1f});
    t.Frames(50);  // frame 150: the pickup reset (due 150) ran, the hand-over's (due 220) did not
    EXPECT_EQ(getSource->pitch, 1.0f);
    EXPECT_NEAR(giveSource->pitch, 1.2f, 1e-5f);
    // Frame 220 is 120 frames after the last hand-over.
    t.Frames(70);
    EXPECT_EQ(giveSource->pitch, 1.0f);
}

TEST_F(AudioManagerTest, ResetRunsOnTheManagerAfterTheCallerIsGone) {
    picker->getFrames = {10};
    picker->destroyAfterFirst = true;
    // Turns false once the picker is destroyed, whereas the raw picker pointer must not be used
    // after that.
    const eng::Ref<Picker> caller = picker->RefAs<Picker>();
    t.Frames(10);
    ASSERT_FALSE(caller);
    EXPECT_NEAR(getSource->pitch, 1.1f, 1e-5f);
    // Reaches frame 130, when the reset is due; a wait owned by the destroyed caller would have
    // ended with it.
    t.Frames(120);
    EXPECT_EQ(getSource->pitch, 1.0f);
}

TEST_F(AudioManagerTest, MusicAndSoundsSwitchOnlyTheirOwnMixer) {
    auto level = [](const eng::Ref<eng::AudioMixer>& m) {
        // No mixer setting here gives 123, so a GetFloat that wrote nothing would fail the checks.
        float db = 123;
        m->GetFloat("MasterVolume", db);
        return db;
    };
    manager->SetMusic(false);
    EXPECT_EQ(level(manager->musicMixer), -80.0f);
    EXPECT_EQ(level(manager->soundsMixer), 0.0f);
    manager->SetMusic(true);
    EXPECT_EQ(level(manager->musicMixer), 0.0f);

    manager->SetSounds(false);
    EXPECT_EQ(level(manager->soundsMixer), -80.0f);
    EXPECT_EQ(level(manager->musicMixer), 0.0f);
    manager->PlayReceptionAudio();
    // A muted cue is still played and recorded; only its gain drops to 0.
    EXPECT_EQ(device->oneShots().back().gain, 0.0f);
    manager->SetSounds(true);
    manager->PlayReceptionAudio();
    // The source's volume of 0.5 passes unchanged through a mixer at 0 dB.
    EXPECT_FLOAT_EQ(device->oneShots().back().gain, 0.5f);
}

TEST_F(AudioManagerTest, SimultaneousCollectionsOverlap) {
    manager->PlayCollectMoneyAudio();
    manager->PlayCollectMoneyAudio();
    manager->PlayCollectMoneyAudio();
    EXPECT_EQ(PitchesOf("collectMoney").size(), 3u);
    // No frame runs between the calls, so all three voices must still be sounding; a new play may
    // not cut off the one before.
    EXPECT_EQ(device->voiceCount(), 3u);
}

// By operation name, as level data (a button) would call them; each must reach its own source.
struct CueCase {
    const char* operation;
    const char* clip;
};

class Cues : public AudioManagerTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(Cues, EachOperationPlaysItsOwnSource) {
    ASSERT_TRUE(manager->CallOperation(GetParam().operation));
    // Exactly one shot, so an operation that also set off another cue would fail.
    ASSERT_EQ(device->oneShots().size(), 1u);
    EXPECT_EQ(device->oneShots()[0].clip, GetParam().clip);
}

INSTANTIATE_TEST_SUITE_P(All, Cues,
                         ::testing::Values(CueCase{"PlayCollectMoneyAudio", "collectMoney"},
                                           CueCase{"PlayOpenAreaAudio", "openArea"},
                                           CueCase{"PlayReceptionAudio", "reception"},
                                           CueCase{"PlayGetItemAudio", "getItem"},
                                           CueCase{"PlayGiveItemAudio", "giveItem"},
                                           CueCase{"PlayOpenSettingsAudio", "openSettings"},
                                           CueCase{"PlayCloseSettingsAudio", "closeSettings"},
                                           CueCase{"PlayToggleSettingsAudio", "toggleSettings"}),
                         // Named by operation: ctest finds each case by a name that must not
                         // change from one process to the next.
                         [](const ::testing::TestParamInfo<CueCase>& p) { return std::string(p.param.operation); });

}  // namespace
}  // namespace game

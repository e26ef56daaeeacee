/*
 * Loads a small level into a TestRuntime, plays sounds through its AudioSource and checks what the
 * NullAudioDevice recorded. Time moves only through t.Frames, at 60 frames a second, so lengths
 * and start times are exact frame counts. A start leaves a record that outlives its voice, so the
 * tests look at records for what was asked and at voices for what still sounds. The last two tests
 * need no fixture: one calls a bare mixer directly, the other checks that bad level data is
 * refused with the path of the field.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "tests/common/TestRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace eng::test {
namespace {

using nlohmann::json;

// A sound-effects mixer (id 1) and a pickup cue (id 2) with its own clip, routed through it.
class AudioSourceTest : public ::testing::Test {
protected:
    TestRuntime t;
    AudioMixer* mixer = nullptr;
    AudioSource* source = nullptr;
    NullAudioDevice* device = nullptr;

    // Must run before a test touches mixer, source or device, which are null until the level is
    // loaded. Fields in sourceFields win over the defaults of the same name.
    void Load(float mixerDb, json sourceFields) {
        RegisterSoundComponents(t.runtime.registry());
        json src = {{"type", "AudioSource"}, {"output", "#1"}, {"clip", "#2"}};
        src.update(sourceFields);
        const json clip = {{"type", "AudioClip"}, {"name", "pickup"}, {"waveform", "sine"}, {"frequency", 660}, {"length", 0.5}};
        t.LoadLevel({{"format", 1},
                     {"scene", "AudioTest"},
                     {"objects",
                      {{{"id", 1}, {"name", "Sounds"}, {"components", {{{"type", "AudioMixer"}, {"masterVolume", mixerDb}}}}},
                       {{"id", 2}, {"name", "Pickup"}, {"components", {clip, src}}}}}});
        mixer = t.scene().FindById(1)->GetComponent<AudioMixer>();
        source = t.scene().FindById(2)->GetComponent<AudioSource>();
        device = NullAudioDevice::Find(t.runtime);
    }
};

TEST_F(AudioSourceTest, OneShotsAreRecordedWithTheirPitchAndGain) {
    Load(-6.0f, {{"volume", 0.5}, {"pitch", 1.3}});
    t.Frames(3);
    source->PlayOneShot();
    // Changing the pitch between two starts shows that each record holds the values of its own
    // start.
    source->pitch = 1.5f;
    source->PlayOneShot(0.5f);
    const auto shots = device->oneShots();
    ASSERT_EQ(shots.size(), 2u);
    // Decibels become a linear factor as 10^(dB/20), so -6 dB is about 0.501. The first gain is
    // then about 0.251, and the second, scaled by 0.5 once more, about 0.125.
    const float mixerGain = std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_EQ(shots[0].clip, "pickup");
    EXPECT_FLOAT_EQ(shots[0].pitch, 1.3f);
    EXPECT_FLOAT_EQ(shots[0].gain, 0.5f * mixerGain);
    EXPECT_EQ(shots[0].frame, 3u);
    // Three frames of 1/60 s put the start at 0.05 s.
    EXPECT_NEAR(shots[0].time, 3 / 60.0, 1e-9);
    EXPECT_FLOAT_EQ(shots[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(shots[1].gain, 0.25f * mixerGain);
    EXPECT_EQ(device->voiceCount(), 2u);  // the second did not cut the first off
}

TEST_F(AudioSourceTest, OneShotKeepsItsStartButFollowsTheMixerLive) {
    Load(0.0f, {{"volume", 0.8}});
    source->PlayOneShot();
    const int voice = device->played().back().id;
    source->volume = 0.1f;
    source->pitch = 3.0f;
    EXPECT_FLOAT_EQ(device->VoiceGain(voice), 0.8f);

    // The formula alone would give 0.0001 at -80 dB, but the gain has to be zero here.
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", -80.0f));
    EXPECT_FLOAT_EQ(device->VoiceGain(voice), 0.0f);
    // A start under a silent mixer is still recorded, with a gain of zero.
    source->PlayOneShot();
    EXPECT_FLOAT_EQ(device->oneShots().back().gain, 0.0f);

    // The voice comes back at 0.8, not at the source's present 0.1: muting neither ended it nor
    // lost the volume it started with. No frame runs in between, so the mixer's change counts at
    // once.
    mixer->SetFloat("MasterVolume", 0.0f);
    EXPECT_FLOAT_EQ(device->VoiceGain(voice), 0.8f);
}

TEST_F(AudioSourceTest, VoiceLastsTheClipLengthAtItsRate) {
    Load(0.0f, {{"pitch", 2.0}});  // 0.5 s clip at double speed
    t.Frames(1);
    source->PlayOneShot();
    // 0.5 s at rate 2 lasts 0.25 s, which is 15 frames: the voice still sounds after 14 and is
    // gone after one more.
    t.Frames(14);
    EXPECT_EQ(device->voiceCount(), 1u);
    t.Frames(1);
    EXPECT_EQ(device->voiceCount(), 0u);
}

// The pitch set on the source and the playback rate expected from it.
struct RateCase {
    float pitch;
    float rate;
};

class PlaybackRate : public AudioSourceTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(PlaybackRate, IsClampedToAPositiveRange) {
    Load(0.0f, {{"pitch", GetParam().pitch}});
    source->PlayOneShot();
    // The record keeps the pitch as it was set and only the rate is clamped: a pitch of -2 is
    // recorded as -2 beside the minimum rate.
    EXPECT_FLOAT_EQ(device->oneShots().back().pitch, GetParam().pitch);
    EXPECT_FLOAT_EQ(device->oneShots().back().rate, GetParam().rate);
}

// One value inside the range passes unchanged, zero and a negative pitch both land on the minimum,
// and 100 lands on the maximum.
INSTANTIATE_TEST_SUITE_P(Pitches, PlaybackRate,
                         ::testing::Values(RateCase{1.4f, 1.4f}, RateCase{0.0f, AudioSource::kMinPlaybackRate},
                                           RateCase{-2.0f, AudioSource::kMinPlaybackRate},
                                           RateCase{100.0f, AudioSource::kMaxPlaybackRate}));

TEST_F(AudioSourceTest, DisabledSourceIsSilentAndDisablingEndsItsVoices) {
    Load(0.0f, json::object());
    source->PlayOneShot();
    source->PlayOneShot();
    ASSERT_EQ(device->voiceCount(), 2u);
    source->SetEnabled(false);
    EXPECT_EQ(device->voiceCount(), 0u);
    // The record still holds the two earlier starts although their voices have ended, so a size of
    // 2 means this call added nothing.
    source->PlayOneShot();
    EXPECT_EQ(device->played().size(), 2u);
}

// A long run's record stops growing at the limit; the counts still cover every start, and
// clearing starts the record and the counts afresh.
TEST_F(AudioSourceTest, RecordKeepsTheFirstStartsAndCountsTheRest) {
    Load(0.0f, json::object());
    // Going 25 past the limit makes the record's size and the start count differ, so each can be
    // checked alone.
    const std::size_t starts = NullAudioDevice::kRecordLimit + 25;
    for (std::size_t i = 0; i < starts; ++i) {
        source->PlayOneShot();
        // The first start falls in frame 0 and the next hundred in frame 1. Had the record dropped
        // its oldest 25 entries instead, its front would be in frame 1 and the check below would
        // fail.
        if (i % 100 == 0) t.Frames(1);
    }
    EXPECT_EQ(device->played().size(), NullAudioDevice::kRecordLimit);
    EXPECT_EQ(device->played().front().frame, 0u) << "the record lost the run's beginning";
    EXPECT_EQ(device->startCount(), starts);
    EXPECT_EQ(device->startsByClip().at("pickup"), starts);
    device->ClearRecords();
    source->PlayOneShot();
    EXPECT_EQ(device->played().size(), 1u);
    EXPECT_EQ(device->startCount(), 1u);
}

TEST_F(AudioSourceTest, MainVoiceLoopsAndFollowsTheSourceLive) {
    Load(0.0f, {{"loop", true}, {"playOnAwake", true}, {"volume", 0.5}});
    // No frame has run yet, so playOnAwake has to take effect during the load itself.
    ASSERT_TRUE(source->isPlaying());
    const int voice = device->played().back().id;
    t.Frames(120);  // four times the clip's length
    EXPECT_TRUE(source->isPlaying());
    // Unlike a one-shot, which keeps the volume it started with, the main voice takes up the
    // source's new volume while it plays.
    source->volume = 0.25f;
    EXPECT_FLOAT_EQ(device->VoiceGain(voice), 0.25f);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST(AudioMixer, ExposesMasterVolumeInDecibels) {
    AudioMixer m;
    // Starts away from the expected 0, so the check passes only if GetFloat really writes the
    // value.
    float db = 1;
    EXPECT_TRUE(m.GetFloat("MasterVolume", db));
    EXPECT_FLOAT_EQ(db, 0.0f);
    EXPECT_FLOAT_EQ(m.gain(), 1.0f);
    // A name the mixer does not know is refused by both the setter and the getter.
    EXPECT_FALSE(m.SetFloat("Volume", -10.0f));
    EXPECT_FALSE(m.GetFloat("Volume", db));
    EXPECT_TRUE(m.SetFloat("MasterVolume", -20.0f));
    EXPECT_NEAR(m.gain(), 0.1f, 1e-6f);
    // A value below the floor is accepted but clamped: it reads back as kSilenceDb, and the gain
    // there is zero.
    m.SetFloat("MasterVolume", -200.0f);
    m.GetFloat("MasterVolume", db);
    EXPECT_FLOAT_EQ(db, AudioMixer::kSilenceDb);
    EXPECT_FLOAT_EQ(m.gain(), 0.0f);
}

TEST(AudioLevelData, BadClipOrMixerNamesTheField) {
    TestRuntime t;
    RegisterSoundComponents(t.runtime.registry());
    auto load = [&](json component) {
        // json::array keeps the single component wrapped in a list, where plain braces around one
        // json value may be taken as a copy of it.
        t.LoadLevel({{"format", 1}, {"scene", "Bad"}, {"objects", {{{"id", 1}, {"name", "X"}, {"components", json::array({component})}}}}});
    };
    // The inner catch checks the message and then rethrows, because EXPECT_THROW has to see the
    // exception itself.
    EXPECT_THROW(
        try { load({{"type", "AudioClip"}, {"length", 0}}); } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/length"), std::string::npos) << e.what();
            throw;
        },
        LevelError);
    // Level data out of range is an error at load, whereas SetFloat clamps a value that is too
    // low.
    EXPECT_THROW(
        try { load({{"type", "AudioMixer"}, {"masterVolume", 40}}); } catch (const LevelError& e) {
            EXPECT_NE(std::string(e.what()).find("/objects/0/components/0/masterVolume"), std::string::npos) << e.what();
            throw;
        },
        LevelError);
}

}  // namespace
}  // namespace eng::test

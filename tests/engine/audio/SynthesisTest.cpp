/*
 * Turns clip recipes into raw samples and runs sample buffers through the software mixer, checking
 * the numbers that come out. The synthesis tests work at a low fixed rate, so lengths and cycle
 * counts can be worked out by hand, and judge pitch by counting zero crossings in a window. The
 * mixer tests feed in ramps and constant clips whose values reveal which sample was read and at
 * what gain. No audio device is opened, so results depend on the inputs alone.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoftwareMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace eng {
namespace {

constexpr int kRate = 8000;

// Counts cycles by the step from below zero to zero or above, looking at pairs that lie wholly
// inside [from, to). A 200 Hz tone over 800 samples at 8000 a second lasts 0.1 s and gives about
// 20. A wave that starts at zero and rises has no negative sample before it, so its first rise is
// not counted; hence the tolerances.
int RisingZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) ++n;
    return n;
}

class Waveforms : public ::testing::TestWithParam<Waveform> {};

TEST_P(Waveforms, FillTheLengthWithinTheVolumeAndFadeAtBothEnds) {
    ClipRecipe c;
    c.waveform = GetParam();
    c.frequency = 200;
    c.length = 0.5f;
    c.attack = 0.05f;
    c.decay = 0.1f;
    c.volume = 0.6f;
    const auto s = SynthesiseClip(c, kRate);
    // 0.5 s at 8000 samples a second.
    ASSERT_EQ(s.size(), 4000u);
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::abs(x));
    EXPECT_LE(peak, 0.6f + 1e-6f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_NEAR(s.front(), 0.0f, 1e-6f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
    EXPECT_EQ(SynthesiseClip(c, kRate), s);  // noise included: one recipe, one sound
}

INSTANTIATE_TEST_SUITE_P(All, Waveforms,
                         ::testing::Values(Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw,
                                           Waveform::Noise));

TEST(Synthesis, SweepRisesFromOneFrequencyToTheOther) {
    ClipRecipe c;
    c.frequency = 200;
    c.sweepTo = 800;
    c.length = 1;
    c.attack = c.decay = 0;
    const auto s = SynthesiseClip(c, kRate);
    // Exponential sweep: about 200-230 Hz over the first tenth, 700-800 Hz over the last.
    EXPECT_NEAR(RisingZeroCrossings(s, 0, 800), 21, 2);
    // The frequency is 200 × 4^t, so the cycles in the last tenth are 200 / ln 4 × (4 − 4^0.9),
    // about 75.
    EXPECT_NEAR(RisingZeroCrossings(s, 7200, 8000), 76, 2);
}

TEST(Synthesis, NotesPlayInTurnWithRestsSilentAndEachNoteFadedInAndOut) {
    ClipRecipe c;
    c.notes = {200, 0, 400};
    c.length = 0.3f;  // 800 samples a note
    c.attack = 0.005f;
    c.decay = 0.01f;
    const auto s = SynthesiseClip(c, kRate);
    ASSERT_EQ(s.size(), 2400u);
    EXPECT_NEAR(RisingZeroCrossings(s, 0, 800), 20, 1);
    EXPECT_TRUE(std::all_of(s.begin() + 800, s.begin() + 1600, [](float x) { return x == 0; }));
    EXPECT_NEAR(RisingZeroCrossings(s, 1600, 2400), 40, 1);
    // Each note starts and ends quiet, so the notes and a loop's seam do not click.
    for (std::size_t edge : {0u, 1600u}) EXPECT_LT(std::abs(s[edge]), 1e-3f) << edge;
    for (std::size_t edge : {799u, 2399u}) EXPECT_LT(std::abs(s[edge]), 0.02f) << edge;
    // Samples 1700 to 1800 lie past the 40-sample attack and well before the 80-sample decay, so
    // the third note must be near full level there.
    EXPECT_GT(std::abs(*std::max_element(s.begin() + 1700, s.begin() + 1800, [](float a, float b) {
                  return std::abs(a) < std::abs(b);
              })),
              0.9f);
}

TEST(Synthesis, ANegativeNoteIsALevelProblem) {
    ClipRecipe c;
    c.notes = {440, -1};
    ASSERT_EQ(c.Problems().size(), 1u);
    EXPECT_EQ(c.Problems()[0].first, "notes");
}

// Sample i holds i / n, so a mixed value tells which position was read: with n = 100, 0.2 means
// sample 20.
SoftwareMixer::Samples Ramp(int n) {
    auto v = std::make_shared<std::vector<float>>();
    for (int i = 0; i < n; ++i) v->push_back(static_cast<float>(i) / n);
    return v;
}

TEST(SoftwareMixer, PitchResamplesAndAVoiceEndsWithItsClip) {
    SoftwareMixer m;
    m.Add(1, Ramp(100), 1.0f, 2.0f, false);
    std::vector<float> out(40 * 2);
    m.Mix(out.data(), 40, 2);
    EXPECT_FLOAT_EQ(out[2 * 10], 0.2f);      // frame 10 reads sample 20
    EXPECT_FLOAT_EQ(out[2 * 10 + 1], 0.2f);  // on both channels
    EXPECT_TRUE(m.Playing(1));
    m.Mix(out.data(), 40, 2);  // 80 frames at rate 2 pass the clip's 100 samples
    EXPECT_FALSE(m.Playing(1));
    EXPECT_FLOAT_EQ(out[2 * 30], 0.0f);

    // Voice 1 has ended, so voice 2 is heard alone.
    m.Add(2, Ramp(100), 0.5f, 0.5f, false);
    std::vector<float> mono(4);
    m.Mix(mono.data(), 4, 1);
    EXPECT_FLOAT_EQ(mono[1], 0.5f * 0.005f);  // half way between samples 0 and 1
}

TEST(SoftwareMixer, GainChangesRampAcrossABufferAndTheSumIsLimited) {
    auto one = std::make_shared<std::vector<float>>(1000, 1.0f);
    SoftwareMixer m;
    m.Add(1, one, 1.0f, 1.0f, true);
    m.Update(1, 0.0f, 1.0f);
    std::vector<float> out(100);
    m.Mix(out.data(), 100, 1);
    EXPECT_GT(out[0], 0.9f);
    EXPECT_FLOAT_EQ(out[99], 0.0f);

    // The first Mix brings voice 1 back up from silence; by the second both voices hold full gain.
    m.Update(1, 1.0f, 1.0f);
    m.Add(2, one, 1.0f, 1.0f, true);
    m.Mix(out.data(), 100, 1);
    m.Mix(out.data(), 100, 1);
    EXPECT_FLOAT_EQ(out[50], 1.0f);  // 2.0 summed, held at full scale
}

}  // namespace
}  // namespace eng

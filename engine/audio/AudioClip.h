#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldBinder.h"

#include <string>
#include <utility>
#include <vector>

namespace eng {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

template <>
struct EnumNames<Waveform> {
    static const std::vector<std::pair<const char*, int>>* get() {
        static const std::vector<std::pair<const char*, int>> names = {
            {"sine", 0}, {"square", 1}, {"triangle", 2}, {"saw", 3}, {"noise", 4}};
        return &names;
    }
};

// A sound described by a recipe instead of a file: the park's cues are short blips and
// sweeps, and nothing has to be shipped or loaded to hear them.
struct ClipRecipe {
    // [Units: s] Longer clips are cut here: a recipe is for cues, not for whole tracks.
    static constexpr float kMaxLength = 30.0f;

    Waveform waveform = Waveform::Sine;
    float frequency = 440.0f;  // [Units: Hz] [Limit: > 0] pitch at the start
    float sweepTo = 0.0f;      // [Units: Hz] [Limit: >= 0] pitch at the end; 0 keeps `frequency`
    float length = 0.2f;       // [Units: s] [Limit: > 0, <= kMaxLength]
    float attack = 0.005f;     // [Units: s] [Limit: >= 0] rise from silence at the start
    float decay = 0.05f;       // [Units: s] [Limit: >= 0] fall to silence at the end
    float volume = 1.0f;       // [Limit: 0..1] amplitude of the synthesised samples
    // [Units: Hz] [Limit: each >= 0; 0 is a rest] A tune: the notes play in turn, each an
    // equal share of `length` with its own attack and decay, so a looping source repeats it
    // without a click. Empty: one tone of `frequency` (swept to `sweepTo`).
    std::vector<float> notes;

    void Fields(FieldBinder& b);
    // Problems with this recipe as {field, expected}; empty when it can be played.
    std::vector<std::pair<std::string, std::string>> Problems() const;
    bool operator==(const ClipRecipe&) const = default;
};

// A clip in the scene, for any number of sources to play. Its own component rather than a
// field of each source, so several cues can share one sound.
class AudioClip : public Component {
public:
    std::string name;  // what records and logs call it; empty: the object's name
    ClipRecipe recipe;

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    std::string displayName() const;
};

// Mono samples in [-1, 1] at `sampleRate`. Noise is seeded from the recipe alone, so the same
// clip always sounds the same and no game random numbers are used up.
std::vector<float> SynthesiseClip(const ClipRecipe& clip, int sampleRate);

}  // namespace eng

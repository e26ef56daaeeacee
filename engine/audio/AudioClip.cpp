#include "engine/audio/AudioClip.h"

#include "engine/core/SceneObject.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace eng {

void ClipRecipe::Fields(FieldBinder& b) {
    b.Field("waveform", waveform);
    b.Field("frequency", frequency);
    b.Field("sweepTo", sweepTo);
    b.Field("length", length);
    b.Field("attack", attack);
    b.Field("decay", decay);
    b.Field("volume", volume);
    b.Field("notes", notes);
}

std::vector<std::pair<std::string, std::string>> ClipRecipe::Problems() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!(length > 0 && length <= kMaxLength)) out.push_back({"length", "a length in seconds > 0 and <= 30"});
    if (!(frequency > 0)) out.push_back({"frequency", "a frequency in Hz > 0"});
    if (!(sweepTo >= 0)) out.push_back({"sweepTo", "a frequency in Hz >= 0 (0: no sweep)"});
    if (!(attack >= 0)) out.push_back({"attack", "a time in seconds >= 0"});
    if (!(decay >= 0)) out.push_back({"decay", "a time in seconds >= 0"});
    if (!(volume >= 0 && volume <= 1)) out.push_back({"volume", "a volume from 0 to 1"});
    if (std::any_of(notes.begin(), notes.end(), [](float f) { return !(f >= 0 && std::isfinite(f)); }))
        out.push_back({"notes", "frequencies in Hz >= 0 (0: a rest)"});
    return out;
}

void AudioClip::Fields(FieldBinder& b) {
    b.Field("name", name);
    // The recipe's fields sit directly in the component's level data.
    recipe.Fields(b);
}

void AudioClip::Validate(LevelCheck& c) const {
    for (const auto& [field, expected] : recipe.Problems()) c.Require(false, field, expected);
}

std::string AudioClip::displayName() const { return name.empty() ? object().name() : name; }

std::vector<float> SynthesiseClip(const ClipRecipe& clip, int sampleRate) {
    const double length = std::clamp(static_cast<double>(clip.length), 0.0, static_cast<double>(ClipRecipe::kMaxLength));
    const std::size_t count = static_cast<std::size_t>(std::llround(length * sampleRate));
    std::vector<float> out(count);
    if (count == 0 || sampleRate <= 0) return out;

    const double f0 = std::max(0.0f, clip.frequency);
    const double f1 = clip.sweepTo > 0 ? clip.sweepTo : f0;
    const bool sweep = f0 > 0 && f1 != f0;
    const double volume = std::clamp(clip.volume, 0.0f, 1.0f);
    double phase = 0;  // in cycles
    std::uint32_t noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(f0 * 1000.0) ^ static_cast<std::uint32_t>(count);

    // A tune splits the samples into equal notes (counted in whole samples, so no rounding
    // moves a sample into the wrong note); a single tone is one note of the whole length.
    const std::size_t noteCount = clip.notes.empty() ? 1 : clip.notes.size();

    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const std::size_t note = std::min(noteCount - 1, i * noteCount / count);
        const std::size_t noteStart = note * count / noteCount;
        const std::size_t noteEnd = (note + 1) * count / noteCount;
        const double noteTime = static_cast<double>(i - noteStart) / sampleRate;
        const double p = phase - std::floor(phase);
        double wave = 0;
        switch (clip.waveform) {
            case Waveform::Sine: wave = std::sin(2.0 * std::numbers::pi * p); break;
            case Waveform::Square: wave = p < 0.5 ? 1.0 : -1.0; break;
            case Waveform::Triangle: wave = 4.0 * std::abs(p - 0.5) - 1.0; break;
            case Waveform::Saw: wave = 2.0 * p - 1.0; break;
            case Waveform::Noise:
                // xorshift: cheap, and the same sequence on every platform.
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                wave = noise / 2147483647.5 - 1.0;
                break;
        }
        double f = f0;
        if (!clip.notes.empty()) {
            f = std::max(0.0f, clip.notes[note]);
            if (f == 0) wave = 0;  // a rest: a still phase would otherwise hold a constant level
        } else if (sweep) {
            // A sweep moves in equal musical steps per second (exponential in Hz), which is
            // how a rising or falling cue sounds even to the ear.
            f = f0 * std::pow(f1 / f0, t / length);
        }
        phase += f / sampleRate;

        double envelope = 1.0;
        if (clip.attack > 0 && noteTime < clip.attack) envelope = noteTime / clip.attack;
        const double remaining = static_cast<double>(noteEnd - i) / sampleRate;
        if (clip.decay > 0 && remaining < clip.decay) envelope = std::min(envelope, remaining / clip.decay);
        out[i] = static_cast<float>(wave * envelope * volume);
    }
    return out;
}

}  // namespace eng

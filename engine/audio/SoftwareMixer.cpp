#include "engine/audio/SoftwareMixer.h"

#include <algorithm>
#include <cmath>

namespace eng {

void SoftwareMixer::Add(int id, Samples samples, float gain, float rate, bool loop) {
    Voice v;
    v.id = id;
    v.samples = std::move(samples);
    v.gain = gain;
    v.appliedGain = gain;  // a new voice starts at its level; its clip has its own attack
    v.rate = rate;
    v.loop = loop;
    v.done = !v.samples || v.samples->empty();
    voices_.push_back(std::move(v));
}

void SoftwareMixer::Update(int id, float gain, float rate) {
    for (Voice& v : voices_)
        if (v.id == id) {
            v.gain = gain;
            v.rate = rate;
        }
}

void SoftwareMixer::Remove(int id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

bool SoftwareMixer::Playing(int id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return !v.done;
    return false;
}

void SoftwareMixer::Mix(float* out, int frames, int channels) {
    if (frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& s = *v.samples;
        const double size = static_cast<double>(s.size());
        const float from = v.appliedGain;
        const float change = v.gain - v.appliedGain;
        for (int f = 0; f < frames; ++f) {
            // From the start each time rather than summed steps, so it lands exactly.
            const float gain = from + change * static_cast<float>(f + 1) / static_cast<float>(frames);
            const std::size_t i = static_cast<std::size_t>(v.position);
            const double frac = v.position - static_cast<double>(i);
            std::size_t j = i + 1;
            if (j >= s.size()) j = v.loop ? 0 : i;
            const float sample = static_cast<float>(s[i] + (s[j] - s[i]) * frac) * gain;
            for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(f * channels + c)] += sample;
            v.position += v.rate;
            if (v.position >= size) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                v.position = std::fmod(v.position, size);
            }
        }
        v.appliedGain = v.gain;
    }
    // Hard limit: overlapping cues may sum past full scale, and wrapping around would be far
    // louder than clipping.
    for (int k = 0; k < frames * channels; ++k) out[k] = std::clamp(out[k], -1.0f, 1.0f);
}

}  // namespace eng

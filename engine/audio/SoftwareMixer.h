#pragma once

#include <memory>
#include <vector>

namespace eng {

// Sums voices into an interleaved float buffer. Pitch is a playback rate applied by
// resampling (linear interpolation between neighbouring samples). It knows nothing of
// threads: the SDL device calls it from its audio callback under the device lock.
class SoftwareMixer {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;

    void Add(int id, Samples samples, float gain, float rate, bool loop);
    void Update(int id, float gain, float rate);
    void Remove(int id);
    bool Playing(int id) const;
    std::size_t voiceCount() const { return voices_.size(); }

    // Overwrites `frames` frames of `channels` interleaved samples. Each voice's gain moves
    // to its latest value across the buffer, so a fader change does not click.
    void Mix(float* out, int frames, int channels);

private:
    struct Voice {
        int id = 0;
        Samples samples;
        double position = 0;  // in source samples
        float gain = 0;
        float appliedGain = 0;  // the gain reached at the end of the last buffer
        float rate = 1;
        bool loop = false;
        bool done = false;
    };
    std::vector<Voice> voices_;
};

}  // namespace eng

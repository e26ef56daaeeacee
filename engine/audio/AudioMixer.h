#pragma once

#include "engine/core/Component.h"

#include <string_view>

namespace eng {

// A mix bus that sources route into. Its exposed parameters are levels in decibels; a
// change reaches the voices already playing through it, not only the ones started later.
class AudioMixer : public Component {
public:
    // [Units: dB] At or below this the bus is silent (gain exactly 0), the usual floor of
    // a volume fader.
    static constexpr float kSilenceDb = -80.0f;
    // [Units: dB] Headroom above gain 1; more would only clip the software mix.
    static constexpr float kMaxDb = 20.0f;
    static constexpr std::string_view kMasterVolume = "MasterVolume";

    float masterVolume = 0.0f;  // [Units: dB] [Limit: -80..20] exposed as "MasterVolume"

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;

    // False (and nothing changes) for a name the mixer does not expose. Values are clamped
    // to [kSilenceDb, kMaxDb].
    bool SetFloat(std::string_view name, float decibels);
    bool GetFloat(std::string_view name, float& decibels) const;

    // Linear gain of the bus now.
    float gain() const { return DecibelsToGain(masterVolume); }
    static float DecibelsToGain(float decibels);
};

}  // namespace eng

/*
 * Holds a bus level in decibels and turns it into a linear gain each time it is asked, so there is
 * no cached gain to refresh after a change.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

void AudioMixer::Fields(FieldBinder& b) { b.Field("masterVolume", masterVolume); }

void AudioMixer::Validate(LevelCheck& c) const {
    c.Require(masterVolume >= kSilenceDb && masterVolume <= kMaxDb, "masterVolume", "a level in dB from -80 to 20");
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    // NaN is refused here because std::clamp would let it through.
    if (name != kMasterVolume || std::isnan(decibels)) return false;
    masterVolume = std::clamp(decibels, kSilenceDb, kMaxDb);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    if (name != kMasterVolume) return false;
    decibels = masterVolume;
    return true;
}

float AudioMixer::DecibelsToGain(float decibels) {
    // Written as a negation so that NaN also gives silence. Above the floor, -20 dB gives 0.1 and
    // 20 dB gives 10.
    if (!(decibels > kSilenceDb)) return 0.0f;
    return std::pow(10.0f, std::min(decibels, kMaxDb) / 20.0f);
}

}  // namespace eng

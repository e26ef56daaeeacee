/*
 * Starts and stops sounds on the runtime's audio device, which owns the voices; the source keeps
 * only the id of its main voice. Playing may install a device through AudioDevice::Of, while
 * stopping and querying only look for an existing one.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"

#include <algorithm>
#include <cmath>

namespace eng {

void AudioSource::Fields(FieldBinder& b) {
    b.Field("clip", clip);
    b.Field("volume", volume);
    b.Field("pitch", pitch);
    b.Field("output", output);
    b.Field("loop", loop);
    b.Field("playOnAwake", playOnAwake);
}

void AudioSource::Validate(LevelCheck& c) const {
    c.Require(volume >= 0 && volume <= 1, "volume", "a volume from 0 to 1");
    c.Require(std::isfinite(pitch), "pitch", "a number");
}

float AudioSource::ClampRate(float p) {
    // std::clamp would return NaN unchanged, and the rate later divides the clip's length.
    if (std::isnan(p)) return 1.0f;
    return std::clamp(p, kMinPlaybackRate, kMaxPlaybackRate);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    // Looked up, not created: a runtime that never played a sound has nothing to stop.
    if (AudioDevice* device = runtime().FindSystem<AudioDevice>()) device->StopVoicesOf(*this);
    // Play tests this id, so clearing it keeps a later Play from stopping a voice that is already
    // gone.
    mainVoice_ = 0;
}

void AudioSource::PlayOneShot(float volumeScale) {
    if (!isActiveAndEnabled() || !clip) return;
    AudioDevice::Of(runtime()).StartOneShot(*this, volumeScale);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled() || !clip) return;
    AudioDevice& device = AudioDevice::Of(runtime());
    // Like a tape deck: Play restarts the main voice; one shots are left alone.
    if (mainVoice_) device.StopVoice(mainVoice_);
    // The id stays set when the clip ends by itself. That is harmless: StopVoice ignores an id it
    // cannot find, and isPlaying asks the device.
    mainVoice_ = device.StartMain(*this);
}

void AudioSource::Stop() {
    if (!mainVoice_) return;
    if (AudioDevice* device = runtime().FindSystem<AudioDevice>()) device->StopVoice(mainVoice_);
    mainVoice_ = 0;
}

bool AudioSource::isPlaying() const {
    const AudioDevice* device = mainVoice_ ? runtime().FindSystem<AudioDevice>() : nullptr;
    return device && device->IsPlaying(mainVoice_);
}

}  // namespace eng

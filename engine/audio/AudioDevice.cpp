/*
 * Keeps the list of playing voices and drives a backend through a few hooks. Start appends a voice
 * and calls BackendStart, OnLateFrame passes live gains and rates on through BackendUpdate, and
 * StopVoice erases the voice before calling BackendStop. BackendFinished decides when a voice is
 * over, so an ended voice stays listed until the next OnLateFrame sweeps it out. The null device
 * at the end records starts and judges the end of a voice by the clock.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <limits>

namespace eng {

AudioDevice& AudioDevice::Of(Runtime& runtime) {
    if (AudioDevice* d = runtime.FindSystem<AudioDevice>()) return *d;
    return runtime.InstallAs<AudioDevice>(std::make_unique<NullAudioDevice>(runtime));
}

int AudioDevice::StartOneShot(AudioSource& source, float volumeScale) { return Start(source, volumeScale, true); }

int AudioDevice::StartMain(AudioSource& source) { return Start(source, 1.0f, false); }

int AudioDevice::Start(AudioSource& source, float volumeScale, bool oneShot) {
    if (!source.clip) return 0;
    const bool loop = !oneShot && source.loop;
    Voice v;
    v.source = source.RefAs<AudioSource>();
    v.mixer = source.output;
    // Remembered apart from the Ref, so GainOf can tell a voice that never had a mixer from one
    // whose mixer has gone.
    v.routed = static_cast<bool>(source.output);
    VoiceStart& s = v.start;
    s.id = nextId_++;
    const AudioClip& clip = *source.clip;
    s.clip = clip.displayName();
    s.pitch = source.pitch;
    s.rate = source.playbackRate();
    s.volume = std::clamp(source.volume, 0.0f, 1.0f) * std::max(0.0f, volumeScale);
    s.mixerGain = v.mixer ? v.mixer->gain() : 1.0f;
    s.gain = s.volume * s.mixerGain;
    s.oneShot = oneShot;
    s.loop = loop;
    s.frame = runtime().time().frameCount();
    s.time = runtime().time().time();
    v.startReal = runtime().time().unscaledTime();
    // The rate is at least kMinPlaybackRate, so the division is never by zero. A clip of length 1
    // at rate 0.5 lasts 2 s.
    v.duration = loop ? std::numeric_limits<double>::infinity()
                      : std::clamp(static_cast<double>(clip.recipe.length), 0.0, static_cast<double>(ClipRecipe::kMaxLength)) / s.rate;
    voices_.push_back(std::move(v));
    BackendStart(voices_.back(), clip.recipe);
    // `s` still refers to the moved-from `v`, but its id is a plain int, which a move leaves
    // intact.
    return s.id;
}

void AudioDevice::StopVoice(int id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.start.id == id; });
    if (it == voices_.end()) return;
    voices_.erase(it);
    BackendStop(id);
}

void AudioDevice::StopVoicesOf(const AudioSource& source) {
    // Ids are gathered first because StopVoice erases from voices_, which would invalidate the
    // loop's iterator. Voices whose source is gone are swept up too.
    std::vector<int> ids;
    for (const Voice& v : voices_)
        if (v.source.get() == &source || !v.source) ids.push_back(v.start.id);
    for (int id : ids) StopVoice(id);
}

const AudioDevice::Voice* AudioDevice::Find(int id) const {
    for (const Voice& v : voices_)
        if (v.start.id == id) return &v;
    return nullptr;
}

bool AudioDevice::IsPlaying(int id) const {
    const Voice* v = Find(id);
    return v && !BackendFinished(*v);
}

float AudioDevice::GainOf(const Voice& v) const {
    // A voice routed through a mixer that has gone is silent rather than suddenly at full level.
    const float mixerGain = v.routed ? (v.mixer ? v.mixer->gain() : 0.0f) : 1.0f;
    float volume = v.start.volume;
    if (!v.start.oneShot) {
        AudioSource* s = v.source.get();
        volume = s ? std::clamp(s->volume, 0.0f, 1.0f) : 0.0f;
    }
    return volume * mixerGain;
}

float AudioDevice::RateOf(const Voice& v) const {
    // A one shot, or a main voice whose source is gone, keeps the rate it started with.
    if (!v.start.oneShot)
        if (AudioSource* s = v.source.get()) return s->playbackRate();
    return v.start.rate;
}

float AudioDevice::VoiceGain(int id) const {
    const Voice* v = Find(id);
    return v && !BackendFinished(*v) ? GainOf(*v) : 0.0f;
}

void AudioDevice::OnLateFrame() {
    std::vector<int> ended;
    for (const Voice& v : voices_) {
        // A voice ends with its source, one shots included, even if the clip has more to play.
        if (!v.source || BackendFinished(v)) ended.push_back(v.start.id);
        else BackendUpdate(v, GainOf(v), RateOf(v));
    }
    for (int id : ended) StopVoice(id);
}

// nextId_ is not reset here, so an id kept from before the unload cannot match a later voice.
void AudioDevice::OnSceneUnloading() {
    while (!voices_.empty()) StopVoice(voices_.back().start.id);
}

// The cast gives null when another kind of device is installed.
NullAudioDevice* NullAudioDevice::Find(Runtime& runtime) { return dynamic_cast<NullAudioDevice*>(&AudioDevice::Of(runtime)); }

std::vector<VoiceStart> NullAudioDevice::oneShots() const {
    std::vector<VoiceStart> out;
    for (const VoiceStart& s : played_)
        if (s.oneShot) out.push_back(s);
    return out;
}

void NullAudioDevice::BackendStart(const Voice& v, const ClipRecipe&) {
    ++startCount_;
    ++startsByClip_[v.start.clip];
    if (played_.size() < kRecordLimit) played_.push_back(v.start);
}

void NullAudioDevice::ClearRecords() {
    played_.clear();
    startCount_ = 0;
    startsByClip_.clear();
}

bool NullAudioDevice::BackendFinished(const Voice& v) const {
    // A loop's infinite duration is never reached, so it ends only when stopped or when its source
    // goes.
    return runtime().time().unscaledTime() - v.startReal >= v.duration - Time::kTolerance;
}

}  // namespace eng

#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/System.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace eng {

class AudioSource;
class AudioMixer;

// What a voice was started with, as the device saw it.
struct VoiceStart {
    int id = 0;
    std::string clip;
    float pitch = 1;      // the source's pitch at the start
    float rate = 1;       // the playback rate actually used (pitch clamped)
    float volume = 1;     // source volume (times the one shot's scale) at the start
    float mixerGain = 1;  // output mixer's gain at the start
    float gain = 1;       // volume × mixerGain
    bool oneShot = true;
    bool loop = false;
    std::uint64_t frame = 0;
    double time = 0;  // scaled game time
};

// The sound output of a runtime: it outlives scenes. Keeps the list of playing voices on the
// game thread and hands them to a backend: the SDL device, or the null device that only
// records. Install a device before the first scene loads; without one, the first source to
// play gets the null device.
class AudioDevice : public System {
public:
    using System::System;
    SystemOrder order() const override { return SystemOrder::Audio; }

    static AudioDevice& Of(Runtime& runtime);

    // Both return a voice id > 0, or 0 (nothing started) for a source without a clip.
    // A one shot freezes the source's volume (× volumeScale) and pitch at its start.
    int StartOneShot(AudioSource& source, float volumeScale);
    // The source's main voice reads its volume and pitch live, and loops if the source does.
    int StartMain(AudioSource& source);
    void StopVoice(int id);
    void StopVoicesOf(const AudioSource& source);
    bool IsPlaying(int id) const;
    // Live gain: the voice's volume times its mixer's current gain; 0 once it has ended.
    float VoiceGain(int id) const;
    std::size_t voiceCount() const { return voices_.size(); }

    // Loop step 8: ends finished voices and passes live gains and rates on.
    void OnLateFrame() override;
    void OnSceneUnloading() override;

protected:
    struct Voice {
        VoiceStart start;
        Ref<AudioSource> source;
        Ref<AudioMixer> mixer;
        bool routed = false;    // started with an output mixer
        double duration = 0;    // [Units: s] real time at its starting rate; loops never end
        double startReal = 0;   // unscaled clock at the start
    };

    float GainOf(const Voice& v) const;
    float RateOf(const Voice& v) const;
    const Voice* Find(int id) const;
    int Start(AudioSource& source, float volumeScale, bool oneShot);

    virtual void BackendStart(const Voice& v, const ClipRecipe& clip) = 0;
    virtual void BackendUpdate(const Voice& /*v*/, float /*gain*/, float /*rate*/) {}
    virtual void BackendStop(int /*id*/) {}
    virtual bool BackendFinished(const Voice& v) const = 0;

    std::vector<Voice> voices_;

private:
    int nextId_ = 1;
};

// Plays nothing and records the voices started, for headless runs and tests. Voices end when
// their clip's length (at their rate) has passed on the real clock. The record keeps the first
// kRecordLimit starts in full and only counts the rest per clip, so an hour-long run does
// not grow without end.
class NullAudioDevice : public AudioDevice {
public:
    using AudioDevice::AudioDevice;

    // [Limit: > 0] Starts kept in full: a few minutes of a busy park.
    static constexpr std::size_t kRecordLimit = 2000;

    // The runtime's device if it is a null device (one is installed when there is none yet).
    static NullAudioDevice* Find(Runtime& runtime);

    // The first kRecordLimit starts, in order.
    const std::vector<VoiceStart>& played() const { return played_; }
    std::vector<VoiceStart> oneShots() const;
    // Every start since the records were last cleared, kept or not, and the count per clip.
    std::uint64_t startCount() const { return startCount_; }
    const std::map<std::string, std::uint64_t>& startsByClip() const { return startsByClip_; }
    void ClearRecords();

protected:
    void BackendStart(const Voice& v, const ClipRecipe& clip) override;
    bool BackendFinished(const Voice& v) const override;

private:
    std::vector<VoiceStart> played_;
    std::uint64_t startCount_ = 0;
    std::map<std::string, std::uint64_t> startsByClip_;
};

}  // namespace eng

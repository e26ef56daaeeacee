#include "engine/audio/SdlAudioDevice.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoftwareMixer.h"
#include "engine/core/Runtime.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

namespace {

// [Units: Hz] Asked for; SDL may hand back another rate, and clips are made at whatever it gives.
constexpr int kWantedRate = 48000;
// [Units: sample frames] About 11 ms at 48 kHz: short enough that a cue lands on its frame,
// long enough not to starve on a busy machine.
constexpr Uint16 kBufferFrames = 512;

// What the audio thread touches; it outlives nothing the game thread owns.
struct Output {
    SoftwareMixer mixer;
    int channels = 2;
};

void MixCallback(void* user, Uint8* stream, int bytes) {
    auto* out = static_cast<Output*>(user);
    const int frames = bytes / static_cast<int>(sizeof(float)) / out->channels;
    out->mixer.Mix(reinterpret_cast<float*>(stream), frames, out->channels);
}

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice(Runtime& runtime, std::unique_ptr<Output> output, SDL_AudioDeviceID id, int rate)
        : AudioDevice(runtime), output_(std::move(output)), id_(id), rate_(rate) {
        SDL_PauseAudioDevice(id_, 0);
    }
    ~SdlAudioDevice() override {
        SDL_CloseAudioDevice(id_);  // joins the audio thread before output_ goes
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void OnLateFrame() override {
        // One lock for the whole update (SDL's device lock is recursive), so the audio
        // thread never mixes a half-applied frame.
        SDL_LockAudioDevice(id_);
        AudioDevice::OnLateFrame();
        SDL_UnlockAudioDevice(id_);
    }

protected:
    void BackendStart(const Voice& v, const ClipRecipe& clip) override {
        SoftwareMixer::Samples samples = Samples(clip);
        SDL_LockAudioDevice(id_);
        output_->mixer.Add(v.start.id, std::move(samples), GainOf(v), RateOf(v), v.start.loop);
        SDL_UnlockAudioDevice(id_);
    }
    void BackendUpdate(const Voice& v, float gain, float rate) override {
        SDL_LockAudioDevice(id_);
        output_->mixer.Update(v.start.id, gain, rate);
        SDL_UnlockAudioDevice(id_);
    }
    void BackendStop(int id) override {
        SDL_LockAudioDevice(id_);
        output_->mixer.Remove(id);
        SDL_UnlockAudioDevice(id_);
    }
    bool BackendFinished(const Voice& v) const override {
        SDL_LockAudioDevice(id_);
        const bool playing = output_->mixer.Playing(v.start.id);
        SDL_UnlockAudioDevice(id_);
        return !playing;
    }

private:
    // Each distinct recipe is synthesised once; a level has a handful of them.
    SoftwareMixer::Samples Samples(const ClipRecipe& clip) {
        for (auto& [recipe, samples] : bank_)
            if (recipe == clip) return samples;
        auto samples = std::make_shared<const std::vector<float>>(SynthesiseClip(clip, rate_));
        bank_.emplace_back(clip, samples);
        return samples;
    }

    std::unique_ptr<Output> output_;
    SDL_AudioDeviceID id_;
    int rate_;
    std::vector<std::pair<ClipRecipe, SoftwareMixer::Samples>> bank_;
};

// Points the process's standard error at /dev/null until restored (or destroyed). Only for the
// moment the audio device opens, on the main thread before the game runs.
class StderrSilenced {
public:
    StderrSilenced() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~StderrSilenced() { Restore(); }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

private:
    int saved_ = -1;
};

AudioDevice& FallBack(Runtime& runtime, const std::string& why) {
    runtime.log().Warning("Audio: " + why + "; playing without sound");
    if (AudioDevice* existing = runtime.FindSystem<AudioDevice>()) return *existing;
    return runtime.InstallAs<AudioDevice>(std::make_unique<NullAudioDevice>(runtime));
}

}  // namespace

AudioDevice& InstallSdlAudioDevice(Runtime& runtime) {
    // A machine without a sound card makes the audio libraries under SDL print a page of
    // their own diagnostics; the one line FallBack logs says what happened instead.
    StderrSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        quiet.Restore();
        return FallBack(runtime, std::string("SDL audio did not start (") + SDL_GetError() + ")");
    }

    auto output = std::make_unique<Output>();
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &MixCallback;
    want.userdata = output.get();
    SDL_AudioSpec got{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    quiet.Restore();
    if (id == 0) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FallBack(runtime, "SDL could not open an output device (" + error + ")");
    }
    output->channels = got.channels > 0 ? got.channels : 1;
    return runtime.InstallAs<AudioDevice>(std::make_unique<SdlAudioDevice>(runtime, std::move(output), id, got.freq));
}

}  // namespace eng

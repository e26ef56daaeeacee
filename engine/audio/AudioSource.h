#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {

// A speaker in the scene. One shots overlap and each keeps the volume and pitch the source
// had when it started; the main voice (Play) follows them live. The output mixer's level
// applies live to both. Disabling or destroying the source silences its voices.
class AudioSource : public Component {
public:
    // Playback rate limits for `pitch`: at 0 or below a voice would stand still or run
    // backwards, and far above 8 the resampler skips most of the clip.
    static constexpr float kMinPlaybackRate = 0.05f;
    static constexpr float kMaxPlaybackRate = 8.0f;

    Ref<AudioClip> clip;  // empty: the source plays nothing
    float volume = 1.0f;  // [Limit: 0..1]
    float pitch = 1.0f;   // playback speed factor; plays clamped to [kMinPlaybackRate, kMaxPlaybackRate]
    Ref<AudioMixer> output;  // empty: straight to the device at gain 1
    bool loop = false;         // for Play; one shots never loop
    bool playOnAwake = false;  // Play each time the source becomes active and enabled

    void Fields(FieldBinder& b) override;
    void Validate(LevelCheck& c) const override;
    void OnEnable() override;
    void OnDisable() override;

    // Does nothing while the source is not active and enabled, or has no clip.
    void PlayOneShot(float volumeScale = 1.0f);
    void Play();
    void Stop();
    bool isPlaying() const;

    float playbackRate() const { return ClampRate(pitch); }
    static float ClampRate(float pitch);

private:
    int mainVoice_ = 0;
};

}  // namespace eng

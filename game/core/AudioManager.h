#pragma once

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/core/Singleton.h"

namespace game {

// Plays the game's sound cues and switches music and sounds on and off. The pickup and
// hand-over cues climb in pitch while they repeat quickly, so a run of pickups sounds like a
// rising scale; the reset routines run on the manager, so they finish even when whoever
// asked for the cue is gone.
class AudioManager : public Singleton<AudioManager> {
public:
    // [Units: dB] Mixer levels for on and off.
    static constexpr float kOnDb = 0.0f;
    static constexpr float kOffDb = eng::AudioMixer::kSilenceDb;

    eng::Ref<eng::AudioSource> openSettingsAudio;
    eng::Ref<eng::AudioSource> closeSettingsAudio;
    eng::Ref<eng::AudioSource> toggleSettingsAudio;
    eng::Ref<eng::AudioSource> getItemAudio;
    float getItemPitchIncreaseAmount = 0.1f;  // pitch added per pickup; no upper limit
    float getItemResetTime = 2.0f;            // [Units: s] quiet time before the pitch is 1 again
    eng::RoutineHandle getItemResetCoroutine;
    eng::Ref<eng::AudioSource> giveItemAudio;
    float giveItemPitchIncreaseAmount = 0.1f;  // pitch added per hand-over; no upper limit
    float giveItemResetTime = 2.0f;            // [Units: s]
    eng::RoutineHandle giveItemResetCoroutine;
    eng::Ref<eng::AudioMixer> musicMixer;
    eng::Ref<eng::AudioMixer> soundsMixer;
    eng::Ref<eng::AudioSource> collectMoneyAudio;
    eng::Ref<eng::AudioSource> openAreaAudio;
    eng::Ref<eng::AudioSource> receptionAudio;

    void Fields(eng::FieldBinder& b) override;

    void PlayCollectMoneyAudio();
    void PlayOpenAreaAudio();
    void PlayReceptionAudio();
    void PlayGetItemAudio();
    void PlayGiveItemAudio();
    void PlayOpenSettingsAudio();
    void PlayCloseSettingsAudio();
    void PlayToggleSettingsAudio();
    void SetMusic(bool value);
    void SetSounds(bool value);

private:
    eng::Routine ResetGetItemPitch();
    eng::Routine ResetGiveItemPitch();
};

}  // namespace game

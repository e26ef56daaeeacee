/*
 * Plays one-shot cues from assigned sources and sets the mixer levels for music and sounds. Most
 * cues just play; the pickup and hand-over cues also raise their source's pitch after each play
 * and start a delayed reset. Each of these two keeps its own routine handle and pitch, so a run of
 * one does not disturb the other. The cues are also bound as named operations.
 */
#include "game/core/AudioManager.h"

#include "engine/core/FieldBinder.h"

namespace game {

namespace {

void OneShot(const eng::Ref<eng::AudioSource>& source) {
    // An unassigned or destroyed source makes the cue silent instead of failing.
    if (eng::AudioSource* s = source.get()) s->PlayOneShot();
}

void SetLevel(const eng::Ref<eng::AudioMixer>& mixer, bool on) {
    // 0 dB passes the signal through at unchanged level, so "on" adds no gain.
    if (eng::AudioMixer* m = mixer.get())
        m->SetFloat(eng::AudioMixer::kMasterVolume, on ? AudioManager::kOnDb : AudioManager::kOffDb);
}

}  // namespace

void AudioManager::Fields(eng::FieldBinder& b) {
    b.Field("openSettingsAudio", openSettingsAudio);
    b.Field("closeSettingsAudio", closeSettingsAudio);
    b.Field("toggleSettingsAudio", toggleSettingsAudio);
    b.Field("getItemAudio", getItemAudio);
    b.Field("getItemPitchIncreaseAmount", getItemPitchIncreaseAmount);
    b.Field("getItemResetTime", getItemResetTime);
    b.Field("giveItemAudio", giveItemAudio);
    b.Field("giveItemPitchIncreaseAmount", giveItemPitchIncreaseAmount);
    b.Field("giveItemResetTime", giveItemResetTime);
    b.Field("musicMixer", musicMixer);
    b.Field("soundsMixer", soundsMixer);
    b.Field("collectMoneyAudio", collectMoneyAudio);
    b.Field("openAreaAudio", openAreaAudio);
    b.Field("receptionAudio", receptionAudio);
    // Named so level data (a settings button, say) can call the cues directly.
    b.Operation("PlayCollectMoneyAudio", [this] { PlayCollectMoneyAudio(); });
    b.Operation("PlayOpenAreaAudio", [this] { PlayOpenAreaAudio(); });
    b.Operation("PlayReceptionAudio", [this] { PlayReceptionAudio(); });
    b.Operation("PlayGetItemAudio", [this] { PlayGetItemAudio(); });
    b.Operation("PlayGiveItemAudio", [this] { PlayGiveItemAudio(); });
    b.Operation("PlayOpenSettingsAudio", [this] { PlayOpenSettingsAudio(); });
    b.Operation("PlayCloseSettingsAudio", [this] { PlayCloseSettingsAudio(); });
    b.Operation("PlayToggleSettingsAudio", [this] { PlayToggleSettingsAudio(); });
}

void AudioManager::PlayCollectMoneyAudio() { OneShot(collectMoneyAudio); }
void AudioManager::PlayOpenAreaAudio() { OneShot(openAreaAudio); }
void AudioManager::PlayReceptionAudio() { OneShot(receptionAudio); }
void AudioManager::PlayOpenSettingsAudio() { OneShot(openSettingsAudio); }
void AudioManager::PlayCloseSettingsAudio() { OneShot(closeSettingsAudio); }
void AudioManager::PlayToggleSettingsAudio() { OneShot(toggleSettingsAudio); }

void AudioManager::PlayGetItemAudio() {
    // Cancels the reset left by the previous pickup, which would otherwise drop the pitch in the
    // middle of a run.
    if (getItemResetCoroutine) StopRoutine(getItemResetCoroutine);
    OneShot(getItemAudio);
    // Raised after playing, so a run starts at the base pitch: from 1.0 with the default step,
    // three quick pickups are started at 1.0, 1.1 and 1.2.
    if (eng::AudioSource* s = getItemAudio.get()) s->pitch += getItemPitchIncreaseAmount;
    // Each pickup restarts the full wait, so the pitch falls back only after getItemResetTime
    // without another one.
    getItemResetCoroutine = StartRoutine(ResetGetItemPitch());
}

// Follows the same order as PlayGetItemAudio: cancel the pending reset, play, raise the pitch,
// then start a new wait.
void AudioManager::PlayGiveItemAudio() {
    if (giveItemResetCoroutine) StopRoutine(giveItemResetCoroutine);
    OneShot(giveItemAudio);
    if (eng::AudioSource* s = giveItemAudio.get()) s->pitch += giveItemPitchIncreaseAmount;
    giveItemResetCoroutine = StartRoutine(ResetGiveItemPitch());
}

eng::Routine AudioManager::ResetGetItemPitch() {
    co_await eng::Wait::Seconds(getItemResetTime);
    // The source is looked up after the wait because it may have been destroyed meanwhile. The
    // pitch returns to exactly 1, whatever value the source started with.
    if (eng::AudioSource* s = getItemAudio.get()) s->pitch = 1.0f;
}

eng::Routine AudioManager::ResetGiveItemPitch() {
    co_await eng::Wait::Seconds(giveItemResetTime);
    // Undoes all the steps added during the run at once, not one by one.
    if (eng::AudioSource* s = giveItemAudio.get()) s->pitch = 1.0f;
}

// Changes the mixer level only; sources keep playing and cues are still started while it is off.
void AudioManager::SetMusic(bool value) { SetLevel(musicMixer, value); }
void AudioManager::SetSounds(bool value) { SetLevel(soundsMixer, value); }

}  // namespace game

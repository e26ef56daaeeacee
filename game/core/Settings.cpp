/*
 * Keeps four stored on/off switches in step with the images that show them and the systems they
 * control. The store holds the truth: a toggle first rewrites the stored integer, then calls the
 * matching setter, which reads it back, shows one image of the pair and, except for the away
 * switch, passes the value to audio or haptics. Start-up runs the same setters without flipping,
 * so a button press and a fresh load reach the screen by one path.
 */
#include "game/core/Settings.h"

#include "engine/core/Runtime.h"
#include "engine/core/FieldBinder.h"
#include "engine/level/LevelError.h"
#include "game/core/AudioManager.h"

namespace game {

// The operations capture this component's bare pointer, so they may be called only while it is
// alive.
void Settings::Fields(eng::FieldBinder& b) {
    b.Field("settingsPanel", settingsPanel);
    b.Field("privacySettingsButton", privacySettingsButton);
    b.Field("privacyPolicyButton", privacyPolicyButton);
    b.Field("termsOfUseButton", termsOfUseButton);
    b.Field("musicOnImage", musicOnImage);
    b.Field("musicOffImage", musicOffImage);
    b.Field("soundsOnImage", soundsOnImage);
    b.Field("soundsOffImage", soundsOffImage);
    b.Field("hapticOnImage", hapticOnImage);
    b.Field("hapticOffImage", hapticOffImage);
    b.Field("hapticController", hapticController);
    b.Field("awayOnImage", awayOnImage);
    b.Field("awayOffImage", awayOffImage);
    b.Operation("OpenSettingPanel", [this] { OpenSettingPanel(); });
    b.Operation("CloseSettingsPanel", [this] { CloseSettingsPanel(); });
    b.Operation("ToggleMusic", [this] { ToggleMusic(); });
    b.Operation("ToggleSounds", [this] { ToggleSounds(); });
    b.Operation("ToggleHaptic", [this] { ToggleHaptic(); });
    b.Operation("ToggleAway", [this] { ToggleAway(); });
    b.Operation("RateUs", [this] { RateUs(); });
    b.Operation("PrivacySettings", [this] { PrivacySettings(); });
    b.Operation("PrivacyPolicy", [this] { PrivacyPolicy(); });
    b.Operation("TermsOfUse", [this] { TermsOfUse(); });
}

void Settings::Validate(eng::LevelCheck& check) const {
    // Only this reference is demanded; the panel, buttons and images may be left out, as each is
    // tested before use.
    check.Require(static_cast<bool>(hapticController), "hapticController",
                  "the level's HapticController, which the Vibration switch turns on and off");
}

void Settings::OnCreate() { ApplyStoredSwitches(); }

void Settings::OnFirstFrame() { ApplyStoredSwitches(); }

// Running this again is harmless: each setter overwrites its outputs from its own key and changes
// nothing in the store, so the order of the four is free.
void Settings::ApplyStoredSwitches() {
    SetMusicSettings();
    SetSoundsSettings();
    SetHapticSettings();
    SetAwaySettings();
}

// Each image is tested separately, so a switch with just one of them still shows its state through
// that one.
void Settings::ShowSwitch(const eng::Ref<eng::SceneObject>& on, const eng::Ref<eng::SceneObject>& off, bool value) {
    if (on) on->SetActive(value);
    if (off) off->SetActive(!value);
}

void Settings::SetMusicSettings() {
    // The default counts only while nothing is saved under the key. Without an audio manager the
    // images still follow the store.
    const bool on = runtime().store().GetInt(kMusicKey, kMusicDefault) == 1;
    ShowSwitch(musicOnImage, musicOffImage, on);
    if (auto* audio = AudioManager::Instance(runtime())) audio->SetMusic(on);
}

void Settings::SetSoundsSettings() {
    const bool on = runtime().store().GetInt(kSoundsKey, kSoundsDefault) == 1;
    ShowSwitch(soundsOnImage, soundsOffImage, on);
    if (auto* audio = AudioManager::Instance(runtime())) audio->SetSounds(on);
}

void Settings::SetHapticSettings() {
    const bool on = runtime().store().GetInt(kHapticKey, kHapticDefault) == 1;
    ShowSwitch(hapticOnImage, hapticOffImage, on);
    if (hapticController) hapticController->SetEnabled(on);
}

void Settings::SetAwaySettings() {
    ShowSwitch(awayOnImage, awayOffImage, runtime().store().GetInt(kAwayKey, kAwayDefault) == 1);
}

void Settings::Flip(const char* key, int defaultValue) {
    const int stored = runtime().store().GetInt(key, defaultValue);
    // A stored 1 becomes 0; 0, or a stray 7, becomes 1. The default must match the one the setter
    // reads with: haptics unsaved reads 0, shows off, and the first press stores 1. With a
    // different default that press could store the state already shown.
    runtime().store().SetInt(key, stored == 1 ? 0 : 1);
}

void Settings::Confirm() { eng::Haptics::Pulse(runtime(), eng::HapticPreset::MediumImpact, false); }

void Settings::ToggleMusic() {
    Flip(kMusicKey, kMusicDefault);
    SetMusicSettings();
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayToggleSettingsAudio();
    Confirm();
}

void Settings::ToggleSounds() {
    Flip(kSoundsKey, kSoundsDefault);
    // Applied before the cue, so switching sounds off silences its own confirmation.
    SetSoundsSettings();
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayToggleSettingsAudio();
    Confirm();
}

void Settings::ToggleHaptic() {
    Flip(kHapticKey, kHapticDefault);
    // Applied before the pulse, so switching haptics on is felt and switching them off is not.
    SetHapticSettings();
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayToggleSettingsAudio();
    Confirm();
}

void Settings::ToggleAway() {
    Flip(kAwayKey, kAwayDefault);
    SetAwaySettings();
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayToggleSettingsAudio();
    Confirm();
}

void Settings::OpenSettingPanel() {
    if (settingsPanel) settingsPanel->SetActive(true);
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayOpenSettingsAudio();
    // The three buttons are set again on each opening, overriding whatever active state they had
    // before.
    if (privacySettingsButton) privacySettingsButton->SetActive(ShouldShowPrivacySettings());
    if (privacyPolicyButton) privacyPolicyButton->SetActive(false);
    if (termsOfUseButton) termsOfUseButton->SetActive(false);
    Confirm();
}

// Nothing is saved here, since each toggle has already written its choice to the store.
void Settings::CloseSettingsPanel() {
    if (settingsPanel) settingsPanel->SetActive(false);
    if (auto* audio = AudioManager::Instance(runtime())) audio->PlayCloseSettingsAudio();
    Confirm();
}

}  // namespace game

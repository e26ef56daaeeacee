#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/haptics/Haptics.h"

namespace game {

// The settings panel: four stored switches (music, sounds, haptics, the park running while away) and four link buttons.
// Every open, close and switch is confirmed by a sound cue and a medium haptic pulse.
class Settings : public eng::Component {
public:
    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kSoundsKey = "sounds";
    static constexpr const char* kHapticKey = "haptic";
    // The park plays the time the game was closed when it starts again.
    static constexpr const char* kAwayKey = "away";
    // A fresh install plays music and sounds and keeps haptics off.
    static constexpr int kMusicDefault = 1;
    static constexpr int kSoundsDefault = 1;
    static constexpr int kHapticDefault = 0;
    static constexpr int kAwayDefault = 1;

    eng::Ref<eng::SceneObject> settingsPanel;
    eng::Ref<eng::SceneObject> privacySettingsButton;
    eng::Ref<eng::SceneObject> privacyPolicyButton;
    eng::Ref<eng::SceneObject> termsOfUseButton;
    eng::Ref<eng::SceneObject> musicOnImage, musicOffImage;
    eng::Ref<eng::SceneObject> soundsOnImage, soundsOffImage;
    eng::Ref<eng::SceneObject> hapticOnImage, hapticOffImage;
    eng::Ref<eng::SceneObject> awayOnImage, awayOffImage;
    eng::Ref<eng::HapticController> hapticController;

    void Fields(eng::FieldBinder& b) override;
    // The haptics switch must be the level's controller: without it the Vibration button
    // would store a choice that no pulse ever hears.
    void Validate(eng::LevelCheck& check) const override;
    // The stored switches apply as the panel is created, before any sound of the level starts
    // (a tune that plays on awake starts at full volume otherwise, for as long as the load and
    // the first frame take), and again before the first frame, as the panel always has.
    void OnCreate() override;
    void OnFirstFrame() override;

    void OpenSettingPanel();
    void CloseSettingsPanel();
    void ToggleMusic();
    void ToggleSounds();
    void ToggleHaptic();
    // "Park runs while away": read at the next start, so flipping it only shows and stores.
    void ToggleAway();
    // The link buttons open pages outside the game; inside it they do nothing.
    void RateUs() {}
    void PrivacySettings() {}
    void PrivacyPolicy() {}
    void TermsOfUse() {}

private:
    void ApplyStoredSwitches();
    void SetMusicSettings();
    void SetSoundsSettings();
    void SetHapticSettings();
    void SetAwaySettings();
    bool ShouldShowPrivacySettings() const { return true; }
    // Flips a stored switch: anything but 1 counts as off.
    void Flip(const char* key, int defaultValue);
    void ShowSwitch(const eng::Ref<eng::SceneObject>& on, const eng::Ref<eng::SceneObject>& off, bool value);
    void Confirm();
};

}  // namespace game

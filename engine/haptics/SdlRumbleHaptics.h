#pragma once

#include "engine/haptics/Haptics.h"

namespace eng {

// Plays pulses as rumble on the first game controller (opened when a pulse finds none, so a
// pad plugged in mid-game works). Only the windowed app installs it:
//   runtime.InstallAs<HapticBackend>(std::make_unique<SdlRumbleHaptics>(runtime));
// SDL stays out of this header so game code never sees it.
class SdlRumbleHaptics final : public HapticBackend {
public:
    explicit SdlRumbleHaptics(Runtime& runtime);
    ~SdlRumbleHaptics() override;

protected:
    void Feel(HapticPreset preset) override;

private:
    bool Open();

    void* controller_ = nullptr;  // SDL_GameController*
    bool subsystemUp_ = false;
};

}  // namespace eng

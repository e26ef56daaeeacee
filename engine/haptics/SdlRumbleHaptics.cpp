#include "engine/haptics/SdlRumbleHaptics.h"

#include <SDL.h>

namespace eng {

namespace {
struct Rumble {
    Uint16 low;   // heavy motor, 0 .. 65535
    Uint16 high;  // light motor
    Uint32 ms;
};

// Short and light for taps that repeat (payments, repairs), firmer for a hand-over, and a
// longer swell for a reward, so the three read differently in the hand.
Rumble RumbleFor(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::LightImpact: return {0x1800, 0x4000, 30};
        case HapticPreset::MediumImpact: return {0x5000, 0x7000, 45};
        case HapticPreset::Success: return {0x7000, 0xA000, 120};
    }
    return {0, 0, 0};
}
}  // namespace

SdlRumbleHaptics::SdlRumbleHaptics(Runtime& runtime) : HapticBackend(runtime) {
    // Reference-counted in SDL, so the window's own initialisation is unaffected.
    subsystemUp_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlRumbleHaptics::~SdlRumbleHaptics() {
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlRumbleHaptics::Open() {
    auto* pad = static_cast<SDL_GameController*>(controller_);
    if (pad && SDL_GameControllerGetAttached(pad)) return true;
    if (pad) SDL_GameControllerClose(pad);
    controller_ = nullptr;
    if (!subsystemUp_) return false;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        controller_ = SDL_GameControllerOpen(i);
        if (controller_) return true;
    }
    return false;
}

void SdlRumbleHaptics::Feel(HapticPreset preset) {
    if (!Open()) return;
    const Rumble r = RumbleFor(preset);
    // A pad without motors answers with an error; there is nothing else to do about it.
    SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller_), r.low, r.high, r.ms);
}

}  // namespace eng

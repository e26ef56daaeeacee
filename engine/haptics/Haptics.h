#pragma once

#include "engine/core/Component.h"
#include "engine/core/System.h"
#include "engine/core/FieldBinder.h"

#include <cstdint>
#include <deque>

namespace eng {

class Runtime;

enum class HapticPreset { LightImpact, MediumImpact, Success };

template <>
struct EnumNames<HapticPreset> {
    static const std::vector<std::pair<const char*, int>>* get();
};

const char* HapticPresetName(HapticPreset preset);

struct HapticPulse {
    HapticPreset preset = HapticPreset::LightImpact;
    bool forced = false;
    double time = 0;  // [Units: s] unscaled run time
};

// Where felt pulses go. Every backend keeps a record of what it was asked to play, so tests,
// the headless report and the debug overlay read the same thing whatever device is behind it.
class HapticBackend : public System {
public:
    // The record keeps this many recent pulses (counts cover all of them): a repair zone
    // pulses every frame, and a long run must not grow without bound.
    static constexpr std::size_t kKeptPulses = 4096;

    using System::System;

    void Play(HapticPreset preset, bool forced);

    const std::deque<HapticPulse>& recent() const { return recent_; }
    std::uint64_t count() const { return total_; }
    std::uint64_t count(HapticPreset preset) const { return perPreset_[static_cast<std::size_t>(preset)]; }
    void ClearRecord();

protected:
    // The device's part; the recorder has none.
    virtual void Feel(HapticPreset /*preset*/) {}

private:
    std::deque<HapticPulse> recent_;
    std::uint64_t total_ = 0;
    std::uint64_t perPreset_[3] = {0, 0, 0};
};

// Plays nothing: the backend of tests and headless runs.
class HapticRecorder final : public HapticBackend {
public:
    using HapticBackend::HapticBackend;
};

// The player's haptics switch. While the scene's controller is disabled, pulses that are not
// forced are dropped; a scene without a controller lets every pulse through. A level holds
// at most one: with two, the switch the player turns could be a different one from the
// switch that gates the pulses.
class HapticController : public Component {
public:
    void Validate(LevelCheck& check) const override;
};

struct Haptics {
    // Requests a pulse; `forced` ignores a disabled controller (for feedback the player asked
    // for explicitly). Returns whether it was played.
    static bool Pulse(Runtime& runtime, HapticPreset preset, bool forced = false);
    // The installed backend; a recorder is installed when none is.
    static HapticBackend& Backend(Runtime& runtime);
    // Whether a pulse that is not forced would be felt now.
    static bool Allowed(Runtime& runtime);
};

}  // namespace eng

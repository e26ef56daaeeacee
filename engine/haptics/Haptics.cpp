/*
 * Decides whether a requested haptic pulse may play, records it and hands it to the device
 * backend. Pulse is the entry point: it asks Allowed unless the pulse is forced, then calls Play
 * on the installed backend. Dropped pulses never reach the backend, so they are missing from its
 * record and counts.
 */
#include "engine/haptics/Haptics.h"

#include "engine/core/Runtime.h"
#include "engine/level/LevelError.h"

#include <string>

namespace eng {

const std::vector<std::pair<const char*, int>>* EnumNames<HapticPreset>::get() {
    static const std::vector<std::pair<const char*, int>> names = {
        {"LightImpact", static_cast<int>(HapticPreset::LightImpact)},
        {"MediumImpact", static_cast<int>(HapticPreset::MediumImpact)},
        {"Success", static_cast<int>(HapticPreset::Success)},
    };
    return &names;
}

const char* HapticPresetName(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::LightImpact: return "LightImpact";
        case HapticPreset::MediumImpact: return "MediumImpact";
        case HapticPreset::Success: return "Success";
    }
    return "?";
}

void HapticBackend::Play(HapticPreset preset, bool forced) {
    // Recorded before Feel, so the entry exists even when no device responds. Pulse 4097 pushes
    // out the oldest entry, while the totals go on counting.
    recent_.push_back({preset, forced, runtime().time().unscaledTime()});
    if (recent_.size() > kKeptPulses) recent_.pop_front();
    ++total_;
    // The preset's value is the index, so a new preset needs a larger perPreset_ array.
    ++perPreset_[static_cast<std::size_t>(preset)];
    Feel(preset);
}

void HapticBackend::ClearRecord() {
    recent_.clear();
    total_ = 0;
    for (auto& n : perPreset_) n = 0;
}

void HapticController::Validate(LevelCheck& check) const {
    const auto controllers = runtime().scene().FindAll<HapticController>(true);
    if (controllers.size() <= 1) return;
    std::string ids;
    for (const HapticController* c : controllers) ids += (ids.empty() ? "" : ", ") + std::to_string(c->object().id());
    check.Require(false, "", "the level's only HapticController, but objects " + ids + " each have one");
}

HapticBackend& Haptics::Backend(Runtime& runtime) {
    if (auto* b = runtime.FindSystem<HapticBackend>()) return *b;
    // Installed on first use, so callers get a backend even in a run that set none up.
    return runtime.InstallAs<HapticBackend>(std::make_unique<HapticRecorder>(runtime));
}

bool Haptics::Allowed(Runtime& runtime) {
    // Inactive objects count: the switch is the component's own flag, wherever it sits.
    auto controllers = runtime.scene().FindAll<HapticController>(true);
    // With no controller pulses pass; otherwise the first one found decides.
    return controllers.empty() || controllers.front()->enabled();
}

bool Haptics::Pulse(Runtime& runtime, HapticPreset preset, bool forced) {
    if (!forced && !Allowed(runtime)) return false;
    Backend(runtime).Play(preset, forced);
    return true;
}

}  // namespace eng

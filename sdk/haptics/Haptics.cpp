/*
 * Keeps two lists in one process-wide record: Play adds each preset to the calls and, when it is a
 * real one, to the played presets as well, and Clear or an engine reset empties both.
 */
#include "sdk/haptics/Haptics.h"
#include "engine/core/RecentLog.h"

#include "engine/core/Engine.h"

namespace tumblix {

namespace {
struct Record {
    std::vector<HapticPreset> calls;
    std::vector<HapticPreset> played;
    // The hook captures this, which stays valid because R() holds the single instance in a
    // function-local static.
    Record() {
        Engine::onReset().Add([this] {
            calls.clear();
            played.clear();
        });
    }
};
Record& R() {
    static Record r;
    return r;
}
// None (-1) fails the lower bound, SoftImpact (8) passes and 9 fails; a preset added after
// SoftImpact needs the upper bound moved.
bool Known(HapticPreset p) {
    const int v = static_cast<int>(p);
    return v >= 0 && v <= static_cast<int>(HapticPreset::SoftImpact);
}
} // namespace

const char* ToString(HapticPreset preset) {
    switch (preset) {
    case HapticPreset::None:
        return "None";
    case HapticPreset::Selection:
        return "Selection";
    case HapticPreset::Success:
        return "Success";
    case HapticPreset::Warning:
        return "Warning";
    case HapticPreset::Failure:
        return "Failure";
    case HapticPreset::LightImpact:
        return "LightImpact";
    case HapticPreset::MediumImpact:
        return "MediumImpact";
    case HapticPreset::HeavyImpact:
        return "HeavyImpact";
    case HapticPreset::RigidImpact:
        return "RigidImpact";
    case HapticPreset::SoftImpact:
        return "SoftImpact";
    }
    return "Unknown";
}

void Haptics::Play(HapticPreset preset) {
    auto& r = R();
    AppendRecent(r.calls, preset);
    if (Known(preset)) AppendRecent(r.played, preset);
}

const std::vector<HapticPreset>& Haptics::calls() {
    return R().calls;
}
const std::vector<HapticPreset>& Haptics::played() {
    return R().played;
}

void Haptics::Clear() {
    R().calls.clear();
    R().played.clear();
}

} // namespace tumblix

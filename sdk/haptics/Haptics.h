// Stand-in for the platform haptics library: presets are "played" into a record that tests read.
#pragma once

#include <string>
#include <vector>

namespace tumblix {

enum class HapticPreset {
    None = -1,
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
};

// The preset's member name; "Unknown" for a value outside the enumeration.
const char* ToString(HapticPreset preset);

class Haptics {
public:
    // None (or a value outside the enumeration) is accepted and vibrates nothing.
    static void Play(HapticPreset preset);

    // Every Play call, None included, in call order.
    static const std::vector<HapticPreset>& calls();
    // The presets that actually vibrated.
    static const std::vector<HapticPreset>& played();
    // Also done by Engine::Reset.
    static void Clear();
};

} // namespace tumblix

// Battle-pass progress as the profile stores it.
#pragma once

#include <cstdint>

namespace Assets::BattlePass {

class PlayerExperience {
public:
    std::int32_t battleExperience = 0;
    std::int32_t lvl = 0;
    bool isPremium = false;

    friend bool operator==(const PlayerExperience&, const PlayerExperience&) = default;
};

} // namespace Assets::BattlePass

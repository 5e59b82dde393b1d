// Battle-pass progress as the profile stores it: experience inside the current level, the level (0 to 64)
// and the premium track; the fixed level table, and the one credit that raises the level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

namespace Assets::BattlePass {

class PlayerExperience {
public:
    static constexpr std::int32_t kMaxLevel = 64;

    std::int32_t battleExperience = 0;
    std::int32_t lvl = 0;
    bool isPremium = false;

    PlayerExperience() { BuildTable(); }
    // A record with these stored fields over the fixed table.
    PlayerExperience(std::int32_t experience, std::int32_t level, bool premium)
        : battleExperience(experience), lvl(level), isPremium(premium) {
        BuildTable();
    }

    // Credits `amount`; gains at most one level per call. Resets the stored battle points. Defined in
    // game_progression: the profile holds the record without linking what a level-up tells.
    void AddExperience(int amount);
    // AddExperience without the reset of the stored battle points, for a credit that saves the profile
    // before it resets them.
    void Credit(int amount);
    // The experience needed to reach the next level; at the top level, the top level's own need.
    std::int32_t GNeedXP() const { return Need(std::min(lvl + 1, kMaxLevel)); }
    std::int32_t GetExperience() const { return battleExperience; }
    std::int32_t GetTotalXP() const { return totalXp; }
    const std::map<std::int32_t, std::int32_t>& levelTable() const { return _lvlData; }

    friend bool operator==(const PlayerExperience& a, const PlayerExperience& b) {
        return a.battleExperience == b.battleExperience && a.lvl == b.lvl && a.isPremium == b.isPremium;
    }

private:
    // Level k needs k x 0.125 x 1000 (single precision, truncated: 125 k) to reach from level k - 1.
    void BuildTable() {
        for (std::int32_t k = 0; k <= kMaxLevel; ++k) {
            const float need = static_cast<float>(k) * 0.125f * 1000.0f;
            _lvlData[k] = k == 0 ? 0 : static_cast<std::int32_t>(need);
            totalXp += _lvlData[k];
        }
    }
    // A level read from a damaged or edited profile stays inside the table.
    std::int32_t Need(std::int32_t level) const { return _lvlData.at(std::clamp(level, 0, kMaxLevel)); }

    std::map<std::int32_t, std::int32_t> _lvlData;
    std::int32_t totalXp = 0;
};

} // namespace Assets::BattlePass

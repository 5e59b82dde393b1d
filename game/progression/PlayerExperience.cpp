// The experience credit: the level table lives in the header, with the record the profile stores.
#include "game/progression/PlayerExperience.h"

#include "engine/core/Prefs.h"
#include "game/profile/UWorld.h"
#include "sdk/analytics/Analytics.h"

#include <limits>

namespace Assets::BattlePass {

void PlayerExperience::AddExperience(int amount) {
    Credit(amount);
    tumblix::Prefs::SetInt("BattlePoint", 0);
}

void PlayerExperience::Credit(int amount) {
    // Wide, so that no credit overflows; what is kept is bounded below.
    const std::int64_t sum = static_cast<std::int64_t>(battleExperience) + amount;
    const auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    if (lvl >= kMaxLevel) {
        // No level past the top: the bar stays full.
        battleExperience = narrow(std::min<std::int64_t>(sum, Need(kMaxLevel)));
    } else if (sum < Need(lvl + 1)) {
        battleExperience = narrow(sum);
    } else {
        // The record is complete before anyone hears of the level: a listener may credit again.
        lvl = std::max(lvl, 0) + 1;
        battleExperience = narrow(sum - Need(lvl));
        const std::int32_t gained = lvl;
        Assets::Scripts::GameManager::UWorld::OnLevelPassed.Invoke(gained);
        tumblix::Analytics::NewProgressionEvent(tumblix::ProgressionStatus::Complete, "BattlePass", gained);
    }
}

} // namespace Assets::BattlePass

// The reward hooks that designers wire to battle-pass pieces, wheel pieces and reward offers: gold, gems,
// experience and a spin point, credited to the profile at once (saved with the next profile save).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class MoneyManager;

namespace tumblix {
class RectTransform;
}

namespace Assets::Scripts::Menu {

class RewardFunction : public tumblix::Component {
public:
    // Designer links to the wallet display; no hook reads them.
    tumblix::Ref<MoneyManager> _moneyManager;
    tumblix::Ref<tumblix::RectTransform> _targetCoin;
    tumblix::Ref<tumblix::RectTransform> _targetGem;

    void CoinReward(int count);
    void GemReward(int count);
    // 24% of the next level's need.
    void XP_Reward();
    void GetSpinPoint();

    // Offers the hooks to designer data as "RewardFunction.CoinReward" (int), "RewardFunction.GemReward"
    // (int), "RewardFunction.XP_Reward" and "RewardFunction.GetSpinPoint".
    static void RegisterDesignerCalls();
};

} // namespace Assets::Scripts::Menu

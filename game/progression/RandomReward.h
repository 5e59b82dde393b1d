// The menu's random reward offer: a button showing one reward drawn from a designer list, paid for a
// watched rewarded ad; every click draws the next one.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/DesignerEvent.h"
#include "engine/core/Object.h"
#include "game/services/AdsManager.h"

#include <memory>
#include <string>
#include <vector>

namespace tumblix {
class Button;
class Image;
class RichText;
} // namespace tumblix

namespace Assets::Scripts::Monetization {

// One offer entry (designer data).
struct Reward {
    std::string icon;
    std::int32_t amount = 0; // 0: the experience amount of the moment
    REWARD placement = REWARD::REW_DEFAULT;
    tumblix::DesignerEvent RewardAction;

    // The number shown (amount, or a quarter of the next level's need) and the placement's name.
    std::string Amount() const;
    // Asks for a rewarded ad whose earned reward raises RewardAction.
    void GetReward() const;

    static Reward FromJson(const tumblix::ResourceReader& in);
};

// The offer list, "Menu/RewardOffers".
struct RewardOffers {
    std::vector<Reward> rewards;
    static RewardOffers FromJson(const tumblix::ResourceReader& in);
};

class RandomReward : public tumblix::Component {
public:
    tumblix::Ref<tumblix::Image> _image;
    tumblix::Ref<tumblix::RichText> _amount;
    std::vector<Reward> _rewards;
    tumblix::Ref<tumblix::Button> _test;
    tumblix::Ref<tumblix::Button> _button;

    void Start() override;
    void InitRandomElement();

private:
    void OnClickRewardOffer(std::size_t index);
    tumblix::CallbackToken offerClick_;
    tumblix::CallbackToken testClick_;
};

} // namespace Assets::Scripts::Monetization

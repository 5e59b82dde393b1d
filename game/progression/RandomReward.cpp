/*
 * Draws one offer at random, shows its picture and amount, and ties the button's click to that
 * offer. A click asks for the rewarded ad and draws again at once, while the offer's action runs
 * later, from the ad's callback. Offers are read from JSON with the action optional, and an empty
 * list hides the object.
 */
#include "game/progression/RandomReward.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/profile/UWorld.h"

using Assets::Scripts::GameManager::UWorld;

namespace Assets::Scripts::Monetization {

std::string Reward::Amount() const {
    int number = amount;
    if (number == 0 && UWorld::playerSaveData) {
        // At level 7 the next level needs 1000, so 250 is shown; at level 0 a need of 125 gives
        // 31.25, cut to 31. With no profile loaded the number stays 0.
        const float need = static_cast<float>(UWorld::playerSaveData->experience.GNeedXP());
        number = static_cast<int>(need * 0.25f);
    }
    return std::to_string(number) + ToString(placement);
}

void Reward::GetReward() const {
    // The ad's reward runs later, on the main thread: it holds its own copy of the calls.
    AdsManager::Instance().ShowRewardedAd(placement, [action = RewardAction] { action.Invoke(); });
}

Reward Reward::FromJson(const tumblix::ResourceReader& in) {
    Reward r;
    r.icon = in.StringOr("icon", "");
    r.amount = in.IntOr("amount", 0, 0);
    r.placement = in.Enum<REWARD>("placement", {{"REW_DEFAULT", REWARD::REW_DEFAULT},
                                                {"REW_CHEST", REWARD::REW_CHEST},
                                                {"REW_SKIN", REWARD::REW_SKIN},
                                                {"REW_SPIN", REWARD::REW_SPIN},
                                                {"COIN", REWARD::COIN},
                                                {"GEM", REWARD::GEM},
                                                {"XP", REWARD::XP}});
    if (in.Has("onReward")) r.RewardAction = tumblix::DesignerEvent::FromJson(in.Field("onReward"));
    return r;
}

RewardOffers RewardOffers::FromJson(const tumblix::ResourceReader& in) {
    RewardOffers o;
    for (const tumblix::ResourceReader& r : in.Array("rewards"))
        o.rewards.push_back(Reward::FromJson(r));
    return o;
}

void RandomReward::Start() {
    // Replaces any link already set on _button with the button found on this component's own
    // object.
    _button = GetComponent<tumblix::Button>();
    if (tumblix::Button* test = _test.get())
        testClick_ = test->onClick.AddListener(*this, [this] { InitRandomElement(); });
    InitRandomElement();
}

void RandomReward::InitRandomElement() {
    if (_rewards.empty()) {
        // Nothing to offer: the button stays away rather than index an empty list.
        tumblix::Debug::LogError("RandomReward: no reward offers; the offer is hidden");
        gameObject().SetActive(false);
        return;
    }
    gameObject().SetActive(true);
    const auto k = static_cast<std::size_t>(tumblix::Random::Range(0, static_cast<int>(_rewards.size())));
    if (tumblix::Image* image = _image.get()) image->SetSprite(_rewards[k].icon);
    if (tumblix::RichText* text = _amount.get()) text->SetText(_rewards[k].Amount());
    if (tumblix::Button* button = _button.get()) {
        // The previous draw's listener goes first, or one click would also ask for the ad of the
        // offer shown before. k is captured by value, so the click stays tied to the offer on
        // display.
        button->onClick.RemoveListener(offerClick_);
        offerClick_ = button->onClick.AddListener(*this, [this, k] { OnClickRewardOffer(k); });
    }
}

void RandomReward::OnClickRewardOffer(std::size_t index) {
    if (index >= _rewards.size()) return;
    _rewards[index].GetReward();
    // InitRandomElement turns the object on again when it has an offer to show.
    gameObject().SetActive(false);
    InitRandomElement();
}

} // namespace Assets::Scripts::Monetization

// The wallet display: the gold and gem labels, kept current by the wallet's change event, and a pool of coins
// that fly from where a reward was earned to the matching label. Each coin of a rewarding flight credits its
// value when it lands (100 gold, 50 gems); a display flight only shows a purchase already credited.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/wallet/TypeOfCurrensy.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

class MoneyManager : public tumblix::Component {
public:
    static constexpr int kGoldCoinValue = 100;
    static constexpr int kGemCoinValue = 50;

    enum class Flight { Rewarding, Display };

    // Designer data, set before the creation step.
    tumblix::Ref<tumblix::RichText> _goldAmount;
    tumblix::Ref<tumblix::RichText> _gemAmount;
    // The coin template: child 0 is the gold art, child 1 the gem art.
    std::string _animCoinPref;
    // Where gold (0) and gem (1) coins fly.
    std::array<tumblix::Ref<tumblix::GameObject>, 2> _target;
    // Coins made on creation ("Available coins : (coins to pool)").
    int _maxCoin = 20;
    tumblix::Ease easeType = tumblix::Ease::InOutSine;
    float _spread = 30;            // world units, half-width of the launch jitter
    float _minAnimDuration = 0.5f; // seconds, 0.5 to 0.9
    float _maxAnimDuration = 0.9f; // seconds, 0.9 to 2

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Logs "Call: " and the amount, then a rewarding flight of amount gold coins.
    void AddCoin(const tumblix::Vector3& startPos, int amount);
    // A rewarding flight of amount gem coins.
    void AddGem(const tumblix::Vector3& startPos, int amount);
    void Animate(const tumblix::Vector3& startPos, int amount, Assets::Scripts::Wallet::TypeOfCurrensy type,
                 Flight flight = Flight::Rewarding);
    void UpdateText(const Assets::Scripts::Wallet::CurrensyDictionary& balances);

    std::size_t freeCoins() const { return _coinsQueue.size(); }
    std::size_t flyingCoins() const { return flying_.size(); }

private:
    struct FlyingCoin {
        tumblix::Ref<tumblix::GameObject> coin;
        Assets::Scripts::Wallet::TypeOfCurrensy type;
        Flight flight;
        tumblix::TweenHandle tween;
    };

    void OnCoinArrived(tumblix::GameObject& coin);
    // Back to the pool, inactive.
    void Park(const FlyingCoin& f);
    static void Credit(Assets::Scripts::Wallet::TypeOfCurrensy type);

    std::deque<tumblix::Ref<tumblix::GameObject>> _coinsQueue;
    std::vector<FlyingCoin> flying_;
    tumblix::CallbackToken listener_;
};

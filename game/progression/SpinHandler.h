// The spin screen: one free spin a day, then a spin point a spin; the day's ad offer of a spin point once the
// free spin is used; and the coin and gem rewards that the wheel's pieces call.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/progression/SpinWheel.h"

class MoneyManager;

class SpinHandler : public tumblix::Component {
public:
    tumblix::Ref<SpinWheel> _spinWheel;
    tumblix::Ref<MoneyManager> _moneyManager;
    tumblix::Ref<tumblix::RichText> _pointCount;
    tumblix::Ref<tumblix::Button> _freeSpin; // a spin point for a rewarded ad
    tumblix::Ref<tumblix::Button> _btnSpin;
    tumblix::Ref<tumblix::RichText> _btnSpinText;
    tumblix::Ref<tumblix::GameObject> _target; // where flying gold coins start

    int SpinPoint() const;
    void SetSpinPoint(int points);

    void Start() override;
    void OnEnable() override { RefreshUI(); }

    // Uses the day's free spin, else a spin point, and spins; nothing is spent while the wheel turns or when
    // there is nothing to spend.
    void OnClickSpin();
    void GetFreeSpin();
    void RefreshUI();
    // One flying gold coin per 100 gold, one gem per 50 gems; a remainder flies nothing.
    void CoinReward(int count);
    void GemReward(int count);

    // "SpinHandler.CoinReward" and "SpinHandler.GemReward" (int) for the wheel's pieces.
    static void RegisterDesignerCalls();

private:
    void OnSpinEnded(const WheelPiece& piece);
    tumblix::CallbackToken spinClick_, adClick_;
};

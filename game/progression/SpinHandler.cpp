/*
 * Runs one spin from click to reward: it takes the free spin or a point, locks the button, hangs
 * its callbacks on the wheel and starts it. When the wheel stops, the screen is redrawn from the
 * profile and the piece's action is invoked, which may come back to the coin and gem methods here
 * through their registered names. The ad button is another source of points.
 */
#include "game/progression/SpinHandler.h"

#include "engine/core/Log.h"
#include "game/profile/UWorld.h"
#include "game/services/AdsManager.h"
#include "game/wallet/MoneyManager.h"
#include "sdk/analytics/Analytics.h"

using Assets::Scripts::GameManager::UWorld;
using namespace tumblix;

// Needs a loaded profile; RefreshUI checks for one before it asks.
int SpinHandler::SpinPoint() const {
    return UWorld::playerSaveData->spinPoint;
}

void SpinHandler::SetSpinPoint(int points) {
    UWorld::playerSaveData->spinPoint = points;
}

void SpinHandler::Start() {
    if (Button* spin = _btnSpin.get())
        spinClick_ = spin->onClick.AddListener(*this, [this] { OnClickSpin(); });
    if (Button* ad = _freeSpin.get()) adClick_ = ad->onClick.AddListener(*this, [this] { GetFreeSpin(); });
}

void SpinHandler::RefreshUI() {
    if (!UWorld::playerSaveData) return;
    const auto& rewards = UWorld::playerSaveData->rewards;
    if (RichText* points = _pointCount.get()) points->SetText(SpinPoint());
    // While the day's free spin is unused, the button works even at 0 points.
    if (Button* spin = _btnSpin.get()) spin->SetInteractable(SpinPoint() > 0 || rewards.isFreeSpin);
    if (RichText* text = _btnSpinText.get()) text->SetText(rewards.isFreeSpin ? "Daily Spin" : "Spin");
    if (Button* ad = _freeSpin.get()) ad->gameObject().SetActive(rewards.isFreePoint && !rewards.isFreeSpin);
}

void SpinHandler::GetFreeSpin() {
    Ref<SpinHandler> self(*this);
    AdsManager::Instance().ShowRewardedAd(REWARD::REW_SPIN, [self] {
        // The point is credited and saved even if the screen is gone by the time the ad pays; only
        // the redraw needs the handler, hence the Ref instead of this.
        UWorld::playerSaveData->spinPoint += 1;
        UWorld::playerSaveData->rewards.isFreePoint = false;
        UWorld::AutoSave();
        if (SpinHandler* handler = self.get()) handler->RefreshUI();
    });
}

void SpinHandler::OnClickSpin() {
    SpinWheel* wheel = _spinWheel.get();
    // The button's state alone is not enough: an ad reward during a spin calls RefreshUI, which
    // can enable it again.
    if (!wheel || wheel->IsSpinning()) return;
    auto& rewards = UWorld::playerSaveData->rewards;
    if (!rewards.isFreeSpin && SpinPoint() <= 0) {
        RefreshUI();
        return;
    }
    // The free spin goes first: with 3 points and the free spin unused, the points stay at 3.
    if (rewards.isFreeSpin)
        rewards.isFreeSpin = false;
    else
        SetSpinPoint(SpinPoint() - 1);
    if (RichText* points = _pointCount.get()) points->SetText(SpinPoint());
    if (Button* spin = _btnSpin.get()) spin->SetInteractable(false);
    if (RichText* text = _btnSpinText.get()) text->SetText("Spinning");
    // Both callbacks are set for each spin, because the wheel drops them when it finishes.
    wheel->OnSpinStart([] { Debug::Log("Wheel Spin: Start Spin"); });
    Ref<SpinHandler> self(*this);
    wheel->OnSpinEnd([self](const WheelPiece& piece) {
        if (SpinHandler* handler = self.get()) handler->OnSpinEnded(piece);
    });
    wheel->Spin();
}

void SpinHandler::OnSpinEnded(const WheelPiece& piece) {
    Debug::LogError("Reward: " + piece.Label + " Amount: " + std::to_string(piece.Amount));
    RefreshUI();
    piece.RewardAction.Invoke();
}

void SpinHandler::CoinReward(int count) {
    if (MoneyManager* money = _moneyManager.get()) {
        // Without a _target, the coins start from this object.
        const GameObject* from = _target.get();
        money->AddCoin((from ? *from : gameObject()).transform().position(),
                       count / MoneyManager::kGoldCoinValue);
    }
    Analytics::NewResourceEvent(ResourceFlowType::Source, "Gold", count, "Reward", "WheelSpin");
}

void SpinHandler::GemReward(int count) {
    if (MoneyManager* money = _moneyManager.get())
        money->AddGem(gameObject().transform().position(), count / MoneyManager::kGemCoinValue);
    Analytics::NewResourceEvent(ResourceFlowType::Source, "Gem", count, "Reward", "WheelSpin");
}

void SpinHandler::RegisterDesignerCalls() {
    DesignerCalls::Component<SpinHandler>(
        "SpinHandler.CoinReward", DesignerArg::Int,
        [](SpinHandler& h, const DesignerCall& c) { h.CoinReward(c.intArg); });
    DesignerCalls::Component<SpinHandler>(
        "SpinHandler.GemReward", DesignerArg::Int,
        [](SpinHandler& h, const DesignerCall& c) { h.GemReward(c.intArg); });
}

/*
 * Runs a fixed pool of coins that fly to the wallet labels and pay out on landing. Animate takes a
 * coin from the front of _coinsQueue and lists it in flying_ while its tween runs; OnCoinArrived
 * or OnDisable then takes it off that list, and Park puts it at the back of the queue. Rewarding
 * coins go through Credit to WalletManager, whose change event comes back to UpdateText, so the
 * labels are not written by the flight code itself.
 */
#include "game/wallet/MoneyManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/profile/UWorld.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/WalletManager.h"

#include <algorithm>

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::CurrensyDictionary;
using Assets::Scripts::Wallet::TypeOfCurrensy;
using Assets::Scripts::Wallet::WalletManager;

void MoneyManager::Awake() {
    for (int i = 0; i < _maxCoin; ++i) {
        GameObject* coin = Templates::Instantiate(_animCoinPref, &transform());
        if (!coin) {
            Debug::LogError("MoneyManager: no coin template \"" + _animCoinPref +
                            "\"; coins are credited at once");
            break;
        }
        coin->SetActive(false);
        _coinsQueue.emplace_back(coin);
    }
}

void MoneyManager::OnEnable() {
    listener_ =
        WalletManager::OnChangeMoneyAmount.Add([this](const CurrensyDictionary& d) { UpdateText(d); });
    // The listener is added first, so the change event raised by Initialize fills the labels
    // straight away.
    if (UWorld::playerSaveData) WalletManager::Initialize(UWorld::playerSaveData->walletData);
}

void MoneyManager::OnDisable() {
    WalletManager::OnChangeMoneyAmount.Remove(listener_);
    // A rewarding coin still in the air when the display goes is credited now, not lost.
    auto flying = std::exchange(flying_, {});
    // flying_ is already empty here, so an OnCoinArrived call made during this loop would find no
    // entry and could not credit a coin twice.
    for (auto& f : flying) {
        f.tween.Kill();
        Park(f);
        if (f.flight == Flight::Rewarding) Credit(f.type);
    }
}

void MoneyManager::AddCoin(const Vector3& startPos, int amount) {
    Debug::LogError("Call: " + std::to_string(amount));
    Animate(startPos, amount, TypeOfCurrensy::Gold);
}

void MoneyManager::AddGem(const Vector3& startPos, int amount) {
    Animate(startPos, amount, TypeOfCurrensy::Gem);
}

// A coin's worth depends on its currency alone, and AddMoney has updated the profile record by the
// time AutoSave is called.
void MoneyManager::Credit(TypeOfCurrensy type) {
    WalletManager::AddMoney(type == TypeOfCurrensy::Gold ? kGoldCoinValue : kGemCoinValue, type);
    // A coin is credited when it lands; an engine reset (tests) forgets the run instead.
    if (!Engine::resetting()) UWorld::AutoSave();
}

// The amount counts coins, not money: 3 rewarding gold coins add 300 gold in total. Zero or a
// negative amount launches nothing.
void MoneyManager::Animate(const Vector3& startPos, int amount, TypeOfCurrensy type, Flight flight) {
    if (!Assets::Scripts::Wallet::IsCurrency(type)) {
        Debug::LogError("MoneyManager: unknown currency " + std::string(ToString(type)));
        return;
    }
    // The currency's number is both the index into _target and the child number of the coin's art,
    // so the IsCurrency check above also keeps the array access in range.
    const int art = static_cast<int>(type);
    for (int i = 0; i < amount; ++i) {
        while (!_coinsQueue.empty() && !_coinsQueue.front()) // a coin destroyed from outside
            _coinsQueue.pop_front();
        GameObject* targetObject = _target[art].get();
        // With 20 coins free and 25 asked for, 20 fly and the last 5 are credited here at once.
        // Display coins that cannot fly are simply skipped.
        if (_coinsQueue.empty() || !targetObject) {
            if (flight == Flight::Rewarding) Credit(type);
            continue;
        }
        GameObject& coin = *_coinsQueue.front();
        _coinsQueue.pop_front();
        coin.SetActive(true);
        if (Transform* child = coin.transform().GetChild(art)) child->gameObject().SetActive(true);
        coin.transform().SetPosition(startPos + Vector3(Random::Range(-_spread, _spread), 0, 0));
        const float duration = Random::Range(_minAnimDuration, _maxAnimDuration);
        Ref<GameObject> ref = &coin;
        TweenHandle tween = Tween::Move(coin.transform(), targetObject->transform().position(), duration)
                                .SetEase(easeType)
                                .OnComplete([this, ref] {
                                    if (GameObject* c = ref.get()) OnCoinArrived(*c);
                                });
        flying_.push_back({ref, type, flight, tween});
    }
}

void MoneyManager::Park(const FlyingCoin& f) {
    GameObject* coin = f.coin.get();
    if (!coin) return;
    coin->SetActive(false);
    // The art is switched off as well, because the next flight only switches its own art on and
    // could otherwise show both.
    if (Transform* child = coin->transform().GetChild(static_cast<int>(f.type)))
        child->gameObject().SetActive(false);
    _coinsQueue.push_back(f.coin);
}

void MoneyManager::OnCoinArrived(GameObject& coin) {
    auto it =
        std::find_if(flying_.begin(), flying_.end(), [&](const FlyingCoin& f) { return f.coin == &coin; });
    if (it == flying_.end()) return;
    // Copied because erase invalidates the iterator. The entry is gone before Credit runs, so an
    // OnDisable triggered by the wallet event cannot credit this coin again.
    const FlyingCoin f = *it;
    flying_.erase(it);
    Park(f);
    if (f.flight == Flight::Rewarding) Credit(f.type);
    Sound::SoundMaster::Instance().PlaySound("AddCoin");
}

void MoneyManager::UpdateText(const CurrensyDictionary& balances) {
    auto value = [&](TypeOfCurrensy t) {
        auto it = balances.find(t);
        return it == balances.end() ? 0 : it->second;
    };
    if (RichText* gold = _goldAmount.get()) gold->SetText(std::to_string(value(TypeOfCurrensy::Gold)));
    if (RichText* gem = _gemAmount.get()) gem->SetText(std::to_string(value(TypeOfCurrensy::Gem)));
}

/*
 * Sells one shop offer along one of two paths that Start picks by _isIap. A gold offer goes to
 * TransactionHandler, which takes the gems and then calls BuyGold, whose coins add the gold as
 * they land. A gem pack goes to the store manager, which reports back to OnGemPackPurchased, where
 * the coins are only for show. ShopData::FromJson reads the designer data and checks that rewards
 * divide into whole coins, which the divisions in both payout methods rely on.
 */
#include "game/wallet/PurchasesButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/NumberText.h"
#include "game/progression/Chest.h"
#include "game/sound/SoundMaster.h"
#include "game/wallet/IAPManager.h"
#include "game/wallet/MoneyManager.h"
#include "game/wallet/TransactionHandler.h"
#include "sdk/analytics/Analytics.h"

using Assets::Scripts::Wallet::TypeOfCurrensy;
using tumblix::Analytics;
using tumblix::ResourceFlowType;

void PurchasesButton::Start() {
    _moneyManager = tumblix::FindObjectOfType<MoneyManager>();
    tumblix::Button* button = GetComponent<tumblix::Button>();
    if (auto* reward = _txtReward.get()) reward->SetText(_reward);
    if (!_isIap) {
        if (auto* price = _txtPrice.get()) price->SetText(tumblix::NumberText(_price));
        if (button) button->onClick.AddListener(*this, [this] { OnClickBuyGoldPack(); });
        return;
    }
    if (auto* price = _txtPrice.get()) price->SetText("US $ " + tumblix::NumberText(_price));
    if (button) button->onClick.AddListener(*this, [this] { BuyPack(); });
    _iapPurchases = IAPManager::instance;
}

void PurchasesButton::OnClickBuyGoldPack() {
    // The callback holds a Ref instead of a bare this, so it does nothing if the button no longer
    // exists when it runs.
    tumblix::Ref<PurchasesButton> self(*this);
    TransactionHandler::StartCurrent(
        [self] {
            if (PurchasesButton* b = self.get()) b->BuyGold();
        },
        static_cast<int>(_price), TypeOfCurrensy::Gem);
}

// Runs only after the charge succeeded. A reward of 500 sends 5 coins, each adding 100 gold when
// it lands, so the balance rises in steps and not here.
void PurchasesButton::BuyGold() {
    if (MoneyManager* money = _moneyManager.get())
        money->AddCoin(gameObject().transform().position(), _reward / MoneyManager::kGoldCoinValue);
    Analytics::NewResourceEvent(ResourceFlowType::Source, "Gold", _reward, "Purchase", "goldPack");
    Analytics::NewResourceEvent(ResourceFlowType::Sink, "Gem", _price, "Purchase", "goldPack");
    Sound::SoundMaster::Instance().PlaySound("Purchese");
}

void PurchasesButton::BuyPack() {
    IAPManager* store = _iapPurchases.get();
    // Start may have run before a store manager existed, or the one it found may be gone, so the
    // instance is looked up again at the click.
    if (!store) store = (_iapPurchases = IAPManager::instance).get();
    if (!store) {
        tumblix::Debug::LogError("PurchasesButton: no store manager; nothing is bought");
        return;
    }
    tumblix::Ref<PurchasesButton> self(*this);
    // Set before the buy call, so a purchase that completes at once already finds this button's
    // callback.
    store->SuccesPurches = {tumblix::Ref<tumblix::Component>(*this), [self](int gems) {
                                if (PurchasesButton* b = self.get()) b->OnGemPackPurchased(gems);
                            }};
    // There is no default case: a new EPurchaseType member needs a case here and a name in
    // ShopData::FromJson, or its button would only play the click sound.
    switch (type) {
    case EPurchaseType::pack_1:
        store->BuyGemPack_1();
        break;
    case EPurchaseType::pack_2:
        store->BuyGemPack_2();
        break;
    case EPurchaseType::pack_3:
        store->BuyGemPack_3();
        break;
    case EPurchaseType::pack_4:
        store->BuyGemPack_4();
        break;
    case EPurchaseType::pack_5:
        store->BuyGemPack_5();
        break;
    case EPurchaseType::pack_6:
        store->BuyGemPack_6();
        break;
    }
    Sound::SoundMaster::Instance().PlaySound("Click");
}

// A pack of 250 gems shows 5 coins. The flight must stay Display, because Rewarding coins would
// add the gems to the wallet a second time.
void PurchasesButton::OnGemPackPurchased(int amount) {
    if (MoneyManager* money = _moneyManager.get())
        money->Animate(gameObject().transform().position(), amount / MoneyManager::kGemCoinValue,
                       TypeOfCurrensy::Gem, MoneyManager::Flight::Display);
}

ShopData ShopData::FromJson(const tumblix::ResourceReader& in) {
    ShopData shop;
    for (const tumblix::ResourceReader& s : in.Array("sections"))
        shop.sections.push_back(s.AsFloat(0, 1));
    // ShopController has three section markers, one for each section of the strip.
    if (shop.sections.size() != 3) in.Field("sections").Fail("the strip has three sections");
    for (const tumblix::ResourceReader& c : in.ArrayOr("chests")) {
        // The order in the data matters: a chest's place in the list is the index its button
        // passes to OnClickBuyChest.
        shop.chests.push_back(c.AsReference<Assets::Chest::Chest>());
    }
    for (const tumblix::ResourceReader& o : in.ArrayOr("offers")) {
        Offer offer{o.Float("price", 0), o.Int("reward", 1)};
        // A reward of 250 leaves 50 over and is reported here; BuyGold would send only 2 coins for
        // it, worth 200 gold.
        if (offer.reward % MoneyManager::kGoldCoinValue != 0)
            o.Field("reward").Fail("gold offers pay whole coins: a multiple of 100");
        shop.offers.push_back(offer);
    }
    for (const tumblix::ResourceReader& p : in.ArrayOr("packs")) {
        Pack pack;
        pack.type = p.Enum<EPurchaseType>("type", {{"pack_1", EPurchaseType::pack_1},
                                                   {"pack_2", EPurchaseType::pack_2},
                                                   {"pack_3", EPurchaseType::pack_3},
                                                   {"pack_4", EPurchaseType::pack_4},
                                                   {"pack_5", EPurchaseType::pack_5},
                                                   {"pack_6", EPurchaseType::pack_6}});
        pack.price = p.Float("price", 0);
        pack.reward = p.Int("reward", 1);
        // The same rule with gem coins: 120 gems would show as 2 coins, leaving 20 out of the
        // flight.
        if (pack.reward % MoneyManager::kGemCoinValue != 0)
            p.Field("reward").Fail("gem packs show whole gem coins: a multiple of 50");
        shop.packs.push_back(pack);
    }
    return shop;
}

/*
 * Handles paying for a costume element and loading the fields that elements share. BuyElement
 * compares watched ads with the price or passes a charge to TransactionHandler; either way
 * ownership is granted by the virtual Buy, which GetFree calls directly.
 */
#include "game/customization/BaseBody.h"

#include "game/profile/UWorld.h"
#include "game/services/AdsManager.h"
#include "game/wallet/TransactionHandler.h"
#include "sdk/analytics/Analytics.h"

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;

void BaseBody::BuyElement(std::function<void()> successfully) const {
    if (withAds) {
        // With a price of 3 and a counter of 2, this call only shows an ad, and `successfully`
        // does not run. Once the counter is 3, another call buys the element; buying does not
        // lower the counter.
        if (UWorld::playerSaveData->ads.characteAds < price) {
            AdsManager::Instance().ShowRewardedAd(REWARD::REW_SKIN, &BaseBody::OnSkinAdWatched);
            return;
        }
        Buy();
        if (successfully) successfully();
        return;
    }
    const TypeOfCurrensy currency = isPremium ? TypeOfCurrensy::Gem : TypeOfCurrensy::Gold;
    // The asset outlives the scene's handler; the charge runs the action at once or never.
    TransactionHandler::StartCurrent([this, successfully] { OnElementPaid(successfully); }, price, currency);
}

void BaseBody::OnElementPaid(const std::function<void()>& successfully) const {
    // Ownership is recorded before the callback runs, so the callback already finds the element
    // owned.
    Buy();
    const TypeOfCurrensy currency = isPremium ? TypeOfCurrensy::Gem : TypeOfCurrensy::Gold;
    tumblix::Analytics::NewResourceEvent(tumblix::ResourceFlowType::Sink, ToString(currency), price,
                                         "Purchase", std::string("Character: ") + ToString(bodyType));
    if (successfully) successfully();
}

void BaseBody::GetFree() const {
    Buy();
}

void BaseBody::OnSkinAdWatched() {
    UWorld::playerSaveData->ads.characteAds += 1;
    UWorld::AutoSave();
}

// Leaves id and bodyType to the concrete loader. An absent price becomes 0.
void BaseBody::ReadCommon(const tumblix::ResourceReader& in) {
    elementIcon = in.StringOr("elementIcon", "");
    price = in.IntOr("price", 0, 0);
    rarity = in.Enum<ERarityType>(
        "rarity",
        {{"Standart", ERarityType::Standart}, {"Rare", ERarityType::Rare}, {"Epic", ERarityType::Epic}});
    isPremium = in.BoolOr("isPremium", false);
    withAds = in.BoolOr("withAds", false);
}

// One offer button of the shop: a gold offer sold for gems through the transaction handler and paid out as
// flying coins, or a gem pack bought through the store manager and shown as a display flight.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/ui/Graphic.h"

#include <cstdint>
#include <memory>
#include <vector>

class IAPManager;
class MoneyManager;
namespace Assets::Chest {
class Chest;
}

// Which gem pack a store button sells; the member name is the product id.
enum class EPurchaseType { pack_1 = 0, pack_2 = 1, pack_3 = 2, pack_4 = 3, pack_5 = 4, pack_6 = 5 };

class PurchasesButton : public tumblix::Component {
public:
    float _price = 0;         // gold offer: gems; gem pack: US dollars shown
    std::int32_t _reward = 0; // gold offer: gold paid out; gem pack: gems shown
    tumblix::Ref<tumblix::RichText> _txtPrice;
    tumblix::Ref<tumblix::RichText> _txtReward;
    bool _isIap = false;
    tumblix::Ref<IAPManager> _iapPurchases;
    EPurchaseType type = EPurchaseType::pack_1;
    tumblix::Ref<MoneyManager> _moneyManager;

    void Start() override;

    // Charges the price cut to whole gems.
    void OnClickBuyGoldPack();
    // One flying coin per 100 gold: a remainder below 100 is not paid out.
    void BuyGold();
    void BuyPack();
    void OnGemPackPurchased(int amount);
};

// The shop's designer data, "Shop/Shop": section positions, the chests for sale, the gold offers and the gem
// packs. Gold offers pay whole coins (hundreds of gold), gem packs show whole gem coins (fifties).
struct ShopData {
    struct Offer {
        float price = 0;
        std::int32_t reward = 0;
    };
    struct Pack {
        EPurchaseType type = EPurchaseType::pack_1;
        float price = 0;
        std::int32_t reward = 0;
    };
    std::vector<float> sections; // scroll positions 0..1 of the section buttons
    std::vector<std::shared_ptr<const Assets::Chest::Chest>> chests; // by chest button index
    std::vector<Offer> offers;
    std::vector<Pack> packs;

    static ShopData FromJson(const tumblix::ResourceReader& in);
};

// A costume element as designers make it: one element of a slot (Body) or a complete costume
// (FullCharacter), with its price and how it is paid, and the operations that buy, grant, test and equip it.
// Assets are shared and immutable; the operations change the profile, never the asset.
#pragma once

#include "engine/core/Resources.h"
#include "game/customization/EBodyPart.h"
#include "game/customization/ERarityType.h"

#include <cstdint>
#include <functional>
#include <string>

class BaseBody {
public:
    virtual ~BaseBody() = default;

    // The element's number within its slot: a column of the ownership matrix, 0 to 19; for a complete
    // costume its number in the owned-costume list.
    std::int32_t id = 0;
    std::string elementIcon;
    // Gold or gems; for an ad-unlocked element, the number of watched rewarded ads that unlocks it.
    std::int32_t price = 0;
    ERarityType rarity = ERarityType::Standart;
    // The slot the element dresses: a row of the ownership matrix; FullCharacter for complete costumes.
    EBodyPart bodyType = EBodyPart::MainBody;
    bool isPremium = false; // gems when set, else gold
    bool withAds = false;   // unlocked by watched rewarded ads instead of money

    virtual bool GetOwned() const = 0;
    // Equips it; the profile file follows with the next save.
    virtual void SelectElement() const = 0;

    // The customization screen's purchase: by ads, or charged through the scene's transaction handler;
    // `successfully` runs once it is owned.
    void BuyElement(std::function<void()> successfully = {}) const;
    // Owned without payment (chests, the first start's costume).
    void GetFree() const;

    // The reward of every skin ad: one more watched ad on the shared counter, nothing else.
    static void OnSkinAdWatched();

protected:
    // Marks it owned and saves the profile.
    virtual void Buy() const = 0;

    // The fields every element asset carries.
    void ReadCommon(const tumblix::ResourceReader& in);

private:
    void OnElementPaid(const std::function<void()>& successfully) const;
};

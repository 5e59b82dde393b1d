/*
 * Takes chests from purchase or free grant to opening, and checks their designer data on loading.
 * Buying and granting both end in UWorld::AddChest; opening lowers the profile's count for that
 * rarity. RarityOfRoll turns a roll into a rarity, CanRoll tries it on each possible roll, and the
 * pool uses CanRoll to demand an element for every rarity its chests can give.
 */
#include "game/progression/Chest.h"

#include "engine/core/DesignerEvent.h"
#include "engine/core/Random.h"
#include "game/profile/UWorld.h"
#include "game/services/AdsManager.h"
#include "game/wallet/TransactionHandler.h"
#include "sdk/analytics/Analytics.h"

#include <cmath>

using Assets::Scripts::GameManager::UWorld;
using Assets::Scripts::Wallet::TypeOfCurrensy;

namespace Assets::Chest {
namespace {

ERarityType ReadRarity(const tumblix::ResourceReader& in, std::string_view key) {
    return in.Enum<ERarityType>(
        key, {{"Standart", ERarityType::Standart}, {"Rare", ERarityType::Rare}, {"Epic", ERarityType::Epic}});
}

} // namespace

void Chest::BuyChest() const {
    // The callbacks below capture copies of the rarity and price instead of `this`, so they do not
    // depend on the chest when the ad or payment completes.
    const ERarityType kind = rarity;
    if (kind == ERarityType::Standart) {
        AdsManager::Instance().ShowRewardedAd(REWARD::REW_CHEST, [kind] { UWorld::AddChest(kind, 1); });
        return;
    }
    const int gems = price;
    TransactionHandler::StartCurrent(
        [kind, gems] {
            UWorld::AddChest(kind, 1);
            tumblix::Analytics::NewResourceEvent(tumblix::ResourceFlowType::Sink, "Gem", gems, "Purchase",
                                                 std::string("Chest: ") + ToString(kind));
        },
        gems, TypeOfCurrensy::Gem);
}

void Chest::GetFreeChest() const {
    UWorld::AddChest(rarity, 1);
}

// Changes the profile, not the asset, hence const. The count is not checked here: the caller must
// first see that a chest is left.
void Chest::OpenChest() const {
    UWorld::playerSaveData->allChest.at(static_cast<std::size_t>(rarity)) -= 1;
}

std::optional<ERarityType> Chest::RarityOfRoll(int roll) const {
    const int s = static_cast<int>(std::trunc(standartElement));
    const int r = static_cast<int>(std::trunc(rareElement));
    const int e = static_cast<int>(std::trunc(epicElement));
    // Rolls are whole, so comparing with the float gives the same bound as its whole part. The
    // sums need the whole parts: 50.5/30.9/19.9 makes Rare 51..80 and Epic 81..99.
    if (static_cast<float>(roll) <= standartElement) return ERarityType::Standart;
    if (roll <= s + r) return ERarityType::Rare;
    if (roll <= s + r + e) return ERarityType::Epic;
    return std::nullopt;
}

// Tries the rolls themselves because zero odds do not rule out Standart: with 0/0/100, roll 0 is
// still Standart.
bool Chest::CanRoll(ERarityType type) const {
    for (int roll = 0; roll < 100; ++roll)
        if (RarityOfRoll(roll) == type) return true;
    return false;
}

Chest Chest::FromJson(const tumblix::ResourceReader& in) {
    Chest c;
    c.elementIcon = in.StringOr("elementIcon", "");
    c.price = in.IntOr("price", 0, 0);
    c.rarity = ReadRarity(in, "rarity");
    c.standartElement = in.Float("standartElement", 0);
    c.rareElement = in.Float("rareElement", 0);
    c.epicElement = in.Float("epicElement", 0);
    const double whole =
        std::trunc(c.standartElement) + std::trunc(c.rareElement) + std::trunc(c.epicElement);
    // 99 is enough because the bounds are inclusive: 33.4/33.3/33.3 gives 33 + 33 + 33, and roll
    // 99 is still Epic.
    if (whole < 99)
        in.Field("epicElement")
            .Fail("the whole parts of the three odds add up to " +
                  std::to_string(static_cast<long long>(whole)) + ", below the 99 that cover every roll");
    return c;
}

void Chest::RegisterDesignerCalls() {
    tumblix::DesignerCalls::Asset<Chest>(
        "Chest.GetFreeChest", tumblix::DesignerArg::None,
        [](const Chest& c, const tumblix::DesignerCall&) { c.GetFreeChest(); });
}

ChestPool ChestPool::FromJson(const tumblix::ResourceReader& in) {
    ChestPool pool;
    for (const tumblix::ResourceReader& c : in.Array("chests"))
        pool.chests.push_back(c.AsReference<Chest>());
    for (const tumblix::ResourceReader& e : in.Array("elements"))
        pool.elements.push_back(e.AsReference<Body>());
    for (const auto& chest : pool.chests)
        for (ERarityType type : {ERarityType::Standart, ERarityType::Rare, ERarityType::Epic}) {
            if (!chest->CanRoll(type)) continue;
            bool found = false;
            for (const auto& e : pool.elements)
                found = found || e->rarity == type;
            if (!found)
                in.Field("elements")
                    .Fail(std::string("no ") + ToString(type) + " element, which a listed chest can roll");
        }
    return pool;
}

int RandomProbability::GetValue() const {
    // Range excludes its upper bound, so 1 and 3 become Range(1, 4), which draws 1, 2 or 3.
    return tumblix::Random::Range(minValue, maxValue + 1);
}

} // namespace Assets::Chest

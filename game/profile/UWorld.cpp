/*
 * Changes and queries the current profile and writes it to disk. The two adding functions save by
 * themselves, so a caller needs no AutoSave after them. They and ContainElement need
 * playerSaveData to be set; AutoSave alone accepts its absence.
 */
#include "game/profile/UWorld.h"

#include "engine/core/EventLog.h"
#include "game/customization/BaseBody.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/wallet/ShopController.h"

#include <cstdint>

namespace Assets::Scripts::GameManager {
namespace {

// Counters wrap like the 32-bit integers they are, instead of overflowing.
void Add(std::int32_t& counter, int amount) {
    // Unsigned arithmetic wraps where signed overflow is undefined: 2147483647 plus 1 gives
    // -2147483648.
    counter =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(amount));
}

} // namespace

bool UWorld::AutoSave() {
    if (!playerSaveData) return false;
    if (!SaveUtility::MSave::SaveData(*playerSaveData, "playerData")) return false;
    tumblix::EventLog::Write("profile-saved", {{"dailyChestPoints", playerSaveData->rewards.dailyChestPoint},
                                               {"gold", playerSaveData->walletData.goldAmount},
                                               {"gems", playerSaveData->walletData.gemAmount}});
    return true;
}

void UWorld::AddChest(ERarityType type, int count) {
    // Throws std::out_of_range for a type beyond the rarities, before anything has changed.
    Add(playerSaveData->allChest.at(static_cast<size_t>(type)), count);
    Add(playerSaveData->newChest, 1);
    // Raised before the save, so what a listener changes in the record is saved too.
    if (!ShopController::ChangeChestCount.empty()) ShopController::ChangeChestCount.Invoke();
    AutoSave();
}

void UWorld::AddDailyChestPoint(int i) {
    Add(playerSaveData->rewards.dailyChestPoint, i);
    AutoSave();
}

bool UWorld::ContainElement(const BaseBody& element) {
    return playerSaveData->ownedBodyElement(static_cast<int>(element.bodyType), element.id);
}

} // namespace Assets::Scripts::GameManager

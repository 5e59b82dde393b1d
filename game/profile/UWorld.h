// The data root: the one place through which all code reaches the player's data for the whole run, and the
// profile operations other subsystems call.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Object.h"
#include "game/customization/ERarityType.h"
#include "game/profile/Player.h"

#include <memory>

class BaseBody;
class TransactionHandler;

namespace Assets::Scripts::GameManager {

class UWorld {
public:
    // Set once by start-up; none until then.
    static inline std::unique_ptr<Player> playerSaveData;
    // The current scene's transaction handler, the one created last; none once it is destroyed.
    static inline tumblix::Ref<TransactionHandler> transaction;
    // Raised with the new level when the player gains a battle-pass level.
    static inline tumblix::CallbackList<int> OnLevelPassed;

    // Writes the record to the profile file. False when nothing was written: no record yet (silently), or
    // the write failed (with an error line).
    static bool AutoSave();
    // count chests of the rarity, one new-chest event whatever the count, the shop's chest-count event, a
    // save.
    static void AddChest(ERarityType type, int count);
    static void AddDailyChestPoint(int i);
    // Whether the body-part element is owned; throws std::out_of_range for one outside the ownership table.
    static bool ContainElement(const BaseBody& element);
};

} // namespace Assets::Scripts::GameManager

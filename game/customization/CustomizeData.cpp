/*
 * Reads a costume catalogue from one asset and answers ownership from the player's profile.
 * Instance loads the asset on first use and keeps it; entries are then found by id. Ownership
 * calls need a loaded profile, since they dereference it unchecked.
 */
#include "game/customization/CustomizeData.h"

#include "engine/core/Log.h"
#include "game/profile/UWorld.h"

#include <algorithm>
#include <stdexcept>

using Assets::Scripts::GameManager::UWorld;

bool CustomizeElementData::GetOwned() const {
    // This is the same list FullCharacter uses, so an id bought through either class counts as
    // owned in both.
    const auto& owned = UWorld::playerSaveData->ownedCharacters;
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

void CustomizeElementData::BuyElement() const {
    tumblix::Debug::LogError("Buy Element " + std::to_string(id));
    UWorld::playerSaveData->ownedCharacters.push_back(id);
}

const CustomizeData& CustomizeData::Instance() {
    // A failed load leaves `_instance` empty, so the next call tries again.
    if (!_instance) {
        _instance = tumblix::Resources::Load<CustomizeData>("_DataStorage/CustomizeData");
        if (!_instance) throw std::runtime_error("Not find any singleton scriptable objects!");
    }
    return *_instance;
}

const CustomizeElementData* CustomizeData::GetCharacterData(int id) const {
    for (const auto& c : characters)
        if (c.id == id) return &c;
    return nullptr;
}

CustomizeData CustomizeData::FromJson(const tumblix::ResourceReader& in) {
    CustomizeData data;
    for (const tumblix::ResourceReader& e : in.Array("characters")) {
        CustomizeElementData c;
        c.id = e.Int("id");
        c.elementIcon = e.StringOr("elementIcon", "");
        c.price = e.IntOr("price", 0, 0);
        const tumblix::ResourceReader info = e.Field("costumiseInfo");
        auto slot = [&](const char* key) { return info.Int(key, 0, 19); };
        // Values are matched by position, so this order must follow the field order of
        // CharacterCostumizeInfo.
        c.costumiseInfo = {slot("mainBody"),  slot("bodyPart"), slot("eyes"), slot("gloves"),
                           slot("headParts"), slot("mouth"),    slot("tails")};
        data.characters.push_back(std::move(c));
    }
    return data;
}

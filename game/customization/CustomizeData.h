// An older catalogue of complete costumes, kept beside the element assets: each entry gives the element id
// per slot. Nothing in the game calls it.
#pragma once

#include "engine/core/Resources.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CharacterCostumizeInfo {
    std::int32_t mainBody = 0, bodyPart = 0, eyes = 0, gloves = 0, headParts = 0, mouth = 0, tails = 0;

    void CostumizeToArray(std::array<std::int32_t, 7>& array) const {
        array = {mainBody, bodyPart, eyes, gloves, headParts, mouth, tails};
    }
};

struct CustomizeElementData {
    std::int32_t id = 0;
    std::string elementIcon;
    std::int32_t price = 0;
    CharacterCostumizeInfo costumiseInfo;

    bool GetOwned() const;
    // Owned without payment and without a save.
    void BuyElement() const;
};

class CustomizeData {
public:
    std::vector<CustomizeElementData> characters;

    // The asset at "_DataStorage/CustomizeData"; throws std::runtime_error when there is none.
    static const CustomizeData& Instance();
    // The first entry with the id, or none.
    const CustomizeElementData* GetCharacterData(int id) const;

    static CustomizeData FromJson(const tumblix::ResourceReader& in);

private:
    static inline std::shared_ptr<const CustomizeData> _instance;
};

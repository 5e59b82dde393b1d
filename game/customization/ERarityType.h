// Rarity of costume elements and chests; also the index of the profile's chest counts.
#pragma once

enum class ERarityType : int {
    Standart = 0,
    Rare = 1,
    Epic = 2,
};

inline const char* ToString(ERarityType rarity) {
    switch (rarity) {
    case ERarityType::Standart:
        return "Standart";
    case ERarityType::Rare:
        return "Rare";
    case ERarityType::Epic:
        return "Epic";
    }
    return "?";
}

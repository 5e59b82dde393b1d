// The costume catalogue as designers lay it out under assets/Costumize/: a folder per slot, named with the
// slot's digit ("2_Eyes"), and "Character" for the complete costumes. Loading validates each asset and
// leaves out an element whose id repeats one of its slot.
#pragma once

#include "game/customization/Body.h"
#include "game/customization/FullCharacter.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class Costumes {
public:
    static constexpr int kMaxElementId = 19; // the ownership matrix's last column
    static constexpr std::string_view kCharacterPath = "Costumize/Character";
    static constexpr std::array<std::string_view, 7> kSlotFolders = {
        "0_MainBody", "1_BodyPart", "2_Eyes", "3_Gloves", "4_HeadParts", "5_Mouth", "6_Tails"};

    // The elements under "Costumize/<folder>", by file name.
    static std::vector<std::shared_ptr<const Body>> LoadSlot(std::string_view folder);
    static std::vector<std::shared_ptr<const Body>> LoadSlot(EBodyPart slot);
    static std::vector<std::shared_ptr<const FullCharacter>> LoadCharacters();

    // The first run of decimal digits in a folder name, or -1.
    static int SlotOfFolder(std::string_view folder);
};

/*
 * Turns the costume folders into lists of loaded elements. The slot overload maps a slot to its
 * folder name and hands over to the folder overload, which filters repeated ids; SlotOfFolder goes
 * the other way, from name to number.
 */
#include "game/customization/Costumes.h"

#include "engine/core/Log.h"

#include <map>
#include <string>

std::vector<std::shared_ptr<const Body>> Costumes::LoadSlot(std::string_view folder) {
    const std::string path = "Costumize/" + std::string(folder);
    std::vector<std::shared_ptr<const Body>> kept;
    // Maps each id to the file that first used it, so the log can name both files. The first one
    // listed wins.
    std::map<int, std::string> ids;
    for (const std::string& file : tumblix::Resources::ListFolder(path)) {
        std::shared_ptr<const Body> body = tumblix::Resources::Load<Body>(file);
        if (!body) continue;
        if (auto [it, fresh] = ids.emplace(body->id, file); !fresh) {
            tumblix::Debug::LogError(file + ": a second element with id " + std::to_string(body->id) + " (after " +
                                     it->second + ") is left out");
            continue;
        }
        kept.push_back(std::move(body));
    }
    return kept;
}

std::vector<std::shared_ptr<const Body>> Costumes::LoadSlot(EBodyPart slot) {
    // `at` throws std::out_of_range for FullCharacter, which is 7 and has no entry here.
    return LoadSlot(kSlotFolders.at(static_cast<std::size_t>(slot)));
}

std::vector<std::shared_ptr<const FullCharacter>> Costumes::LoadCharacters() {
    return tumblix::Resources::LoadAll<FullCharacter>(kCharacterPath);
}

int Costumes::SlotOfFolder(std::string_view folder) {
    const auto first = folder.find_first_of("0123456789");
    if (first == std::string_view::npos) return -1;
    const auto end = folder.find_first_not_of("0123456789", first);
    const std::string_view digits = folder.substr(first, end - first);
    // At most two digits reach `stoi`, so it cannot overflow. "2_Eyes" gives 2 and "12_Hat" gives
    // 12, so callers still check the slot range.
    if (digits.size() > 2) return -1;
    return std::stoi(std::string(digits));
}

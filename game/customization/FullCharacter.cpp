/*
 * Treats seven elements as one purchasable costume. FromJson enforces one component per slot, and
 * BodyComponentToArray relies on that to turn the list into ids that can be equipped or previewed.
 * Ownership is kept by costume id in the profile, apart from the components, which Buy grants one
 * by one.
 */
#include "game/customization/FullCharacter.h"

#include "game/profile/UWorld.h"

#include <algorithm>

using Assets::Scripts::GameManager::UWorld;

bool FullCharacter::GetOwned() const {
    const auto& owned = UWorld::playerSaveData->ownedCharacters;
    return std::find(owned.begin(), owned.end(), id) != owned.end();
}

void FullCharacter::SelectElement() const {
    UWorld::playerSaveData->custumiseData = BodyComponentToArray();
}

std::array<std::int32_t, 7> FullCharacter::BodyComponentToArray() const {
    // Sorts a copy, since components keep the asset's order. If Tails is listed first, its id
    // still ends up in entry 6.
    std::vector<std::shared_ptr<const Body>> sorted = component;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->bodyType < b->bodyType; });
    std::array<std::int32_t, 7> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = sorted.at(i)->id;
    return ids;
}

void FullCharacter::Buy() const {
    UWorld::playerSaveData->ownedCharacters.push_back(id);
    for (const auto& part : component)
        part->GetFree();
}

FullCharacter FullCharacter::FromJson(const tumblix::ResourceReader& in) {
    FullCharacter c;
    c.id = in.Int("id", 0);
    c.ReadCommon(in);
    c.bodyType = EBodyPart::FullCharacter;
    const std::vector<tumblix::ResourceReader> parts = in.Array("component");
    if (parts.size() != 7) in.Field("component").Fail("a costume has seven components, one per slot");
    // Seven components with no slot repeated means that slots 0 to 6 are each filled exactly once.
    bool seen[7] = {};
    for (const tumblix::ResourceReader& part : parts) {
        std::shared_ptr<const Body> body = part.AsReference<Body>();
        bool& slot = seen[static_cast<int>(body->bodyType)];
        if (slot) part.Fail(std::string("a second component for slot ") + ToString(body->bodyType));
        slot = true;
        c.component.push_back(std::move(body));
    }
    return c;
}

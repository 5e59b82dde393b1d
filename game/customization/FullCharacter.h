// A complete costume: one element for each slot 0 to 6, loaded from "Costumize/Character/".
#pragma once

#include "game/customization/Body.h"

#include <array>
#include <memory>
#include <vector>

class FullCharacter : public BaseBody {
public:
    std::vector<std::shared_ptr<const Body>> component;

    bool GetOwned() const override;
    void SelectElement() const override;
    // The element id per slot: components sorted by slot (stable), entry i the id of the i-th.
    std::array<std::int32_t, 7> BodyComponentToArray() const;

    // A costume asset: "component" names seven element assets, one per slot.
    static FullCharacter FromJson(const tumblix::ResourceReader& in);

protected:
    // Appends the id (also when it is there already), then grants each component: seven saves.
    void Buy() const override;
};

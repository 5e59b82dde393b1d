// One element of one of the slots 0 to 6, loaded from "Costumize/<digit>_<Name>/".
#pragma once

#include "game/customization/BaseBody.h"

class Body : public BaseBody {
public:
    // The tint of the element's model piece.
    tumblix::Color color{1, 1, 1, 1};

    bool GetOwned() const override;
    void SelectElement() const override;

    // An element asset: id 0 to 19, a slot 0 to 6 that is the digit of its folder.
    static Body FromJson(const tumblix::ResourceReader& in);

protected:
    void Buy() const override;
};

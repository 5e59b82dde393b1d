// The model pieces of one costume slot on a character: the piece at index n shows element id n.
#pragma once

#include "engine/core/GameObject.h"
#include "game/customization/EBodyPart.h"

#include <vector>

struct BodyParts {
    EBodyPart BodyPart = EBodyPart::MainBody; // a label for designers
    std::vector<tumblix::Ref<tumblix::GameObject>> _obj;

    // Hides every piece, then shows the id's own. An id without a piece (negative, or past the slot's
    // pieces, as a peer may send) leaves the slot empty.
    void SetElement(int id) {
        for (auto& piece : _obj)
            if (piece) piece->SetActive(false);
        if (id >= 0 && static_cast<std::size_t>(id) < _obj.size() && _obj[static_cast<std::size_t>(id)])
            _obj[static_cast<std::size_t>(id)]->SetActive(true);
    }
};

// Lays out the active children of a rectangle in a grid of equal cells, row by row from the upper-left
// corner, after every frame's updates, so children shown, hidden or added by code fall into place.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace tumblix {

class GridLayoutGroup : public Component {
public:
    Vector2 cellSize{100, 100}; // canvas units
    Vector2 spacing{0, 0};      // between cells
    int columns = 1;            // cells per row, at least 1

    void LateUpdate() override { Arrange(); }
    // Places the children now.
    void Arrange();
};

} // namespace tumblix

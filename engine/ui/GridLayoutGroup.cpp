/*
 * Sizes and places the active children that have a RectTransform, in child order. Skipped children
 * take no cell, so the rest close up.
 */
#include "engine/ui/GridLayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace tumblix {

void GridLayoutGroup::Arrange() {
    const RectTransform* own = GetComponent<RectTransform>();
    if (!own) return;
    const Rect r = own->rect();
    // Keeps the division and remainder below from dividing by zero.
    const int perRow = std::max(columns, 1);
    int k = 0;
    for (Transform* child : transform().children()) {
        GameObject& go = child->gameObject();
        auto* cell = go.GetComponent<RectTransform>();
        if (!go.activeSelf() || !cell) continue;
        const int col = k % perRow, row = k / perRow;
        ++k;
        // In a 300 by 200 rectangle at the origin, with three columns of 100-unit cells and no
        // spacing, k = 4 gives column 1, row 1 and centre (150, 50), stored as (0, -50) from the
        // middle.
        const Vector2 centre{r.x + (cellSize.x + spacing.x) * static_cast<float>(col) + cellSize.x / 2,
                             r.y + r.height - (cellSize.y + spacing.y) * static_cast<float>(row) -
                                 cellSize.y / 2};
        cell->SetSizeDelta(cellSize);
        cell->SetAnchorMin({0.5f, 0.5f});
        cell->SetAnchorMax({0.5f, 0.5f});
        cell->SetAnchoredPosition(centre - r.center());
    }
}

} // namespace tumblix

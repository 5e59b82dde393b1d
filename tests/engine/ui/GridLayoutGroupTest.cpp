/*
 * Lays out five children in a three-column grid, one of them inactive, and checks the positions
 * and size that the layout writes in an engine step.
 */
#include "engine/ui/GridLayoutGroup.h"

#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using GridLayoutGroupTest = testing::UiTest;

TEST_F(GridLayoutGroupTest, ActiveChildrenFillRowsFromTheUpperLeft) {
    GameObject& grid = canvas->CreateChild("Grid");
    grid.AddComponent<RectTransform>().SetSizeDelta({300, 200});
    auto& layout = grid.AddComponent<GridLayoutGroup>();
    layout.cellSize = {90, 90};
    layout.spacing = {10, 10};
    layout.columns = 3;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(&grid.CreateChild("Cell").AddComponent<RectTransform>());
    cells[1]->gameObject().SetActive(false); // a hidden child leaves no gap
    Engine::Step();
    // Positions are cell centres measured from the grid's centre: -150 + 45 = -105 across and 100
    // - 45 = 55 up. Each further column or row moves by 90 + 10 = 100.
    EXPECT_EQ(cells[0]->anchoredPosition(), Vector2(-105, 55));
    EXPECT_EQ(cells[2]->anchoredPosition(), Vector2(-5, 55));
    EXPECT_EQ(cells[3]->anchoredPosition(), Vector2(95, 55));
    EXPECT_EQ(cells[4]->anchoredPosition(), Vector2(-105, -45));
    EXPECT_EQ(cells[4]->sizeDelta(), Vector2(90, 90));
}

} // namespace
} // namespace tumblix

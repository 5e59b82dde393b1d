// The meta-game panels in the menu: each opens from the root panel and is wired to its data: the shop's
// sections, the inventory's chests and badge, the wheel's pieces and a spin paying out, the customization
// tiles, and the daily chest saving when its panel closes.
#include "engine/core/Files.h"
#include "engine/ui/Graphic.h"
#include "game/customization/CustomizeHandler.h"
#include "game/profile/MSave.h"
#include "game/progression/Chest.h"
#include "game/progression/InventoryHandler.h"
#include "game/progression/SpinHandler.h"
#include "tests/game/menus/MenuFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace menu_test;

namespace {

// A fixture for driving the menu by clicks on named objects. A test visits the menu, opens one
// panel, steps one frame so that the panel is set up, and then reads both the widgets and the
// player record behind them.
class MetaPanelsTest : public MenuFixture {
protected:
    // The result carries the object's name and the click outcome, so a failing ASSERT_TRUE says
    // what was clicked and why it was not delivered. It is asserted where later steps depend on
    // the click.
    static ::testing::AssertionResult Clicked(const std::string& name) {
        const UiResult r = UiDriver::Click(name);
        if (r == UiResult::Delivered) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << ": " << ToString(r);
    }
    // A descendant of a named object.
    static bool ShownIn(const std::string& name, const std::string& path) {
        // A missing object or path counts as not shown, so a false result does not tell a hidden
        // object from an absent one.
        GameObject* go = UiDriver::Find(name);
        Transform* t = go ? go->transform().Find(path) : nullptr;
        return t && t->gameObject().activeInHierarchy();
    }
};

TEST_F(MetaPanelsTest, EachPanelOpensFromTheRootWiredToItsData) {
    Visit();
    for (const char* panel : {"Customize", "Shop", "Inventory", "Spin", "DailyChest"})
        EXPECT_FALSE(Shown(panel)) << panel;

    ASSERT_TRUE(Clicked("OpenShop"));
    Engine::Step(); // the panel's first frame
    EXPECT_TRUE(Shown("Shop"));
    ASSERT_TRUE(Clicked("Section2"));
    EXPECT_TRUE(ShownIn("Section2", "Marker"));
    EXPECT_FALSE(ShownIn("Section0", "Marker"));
    UiDriver::Click("BackButton");

    ASSERT_TRUE(Clicked("OpenCustomize"));
    Engine::Step(); // the panel's first frame
    auto* screen = FindObjectOfType<CustomizeHandler>();
    ASSERT_TRUE(screen);
    // Three complete costumes fill tiles 0 to 2, so tile 2 is the last one active and tile 3 the
    // first one hidden.
    EXPECT_TRUE(screen->_listObj[2]->gameObject().activeSelf());
    EXPECT_FALSE(screen->_listObj[3]->gameObject().activeSelf()) << "three complete costumes";
    ASSERT_TRUE(Clicked("Tab0_MainBody"));
    EXPECT_TRUE(screen->_listObj[7]->gameObject().activeSelf());
    UiDriver::Click("BackButton");

    ASSERT_TRUE(Clicked("OpenSpin"));
    Engine::Step(); // the panel's first frame
    auto* spin = FindObjectOfType<SpinHandler>();
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->_spinWheel->wheelPiecesParent->transform().childCount(), 8);
    // The prize depends on where the wheel stops, so the counters a piece may raise are added
    // together and compared as one sum.
    const int before = Gold() + Gems() + player().spinPoint + player().allChest[1] + player().experience.lvl +
                       player().experience.battleExperience;
    ASSERT_TRUE(Clicked("SpinButton")) << "the day's free spin";
    // The free spin is used up at the click, before the wheel has stopped.
    EXPECT_FALSE(player().rewards.isFreeSpin);
    // The payout is read after eleven engine seconds, time enough for the spin to finish.
    Engine::StepSeconds(11);
    const int after = Gold() + Gems() + player().spinPoint + player().allChest[1] + player().experience.lvl +
                      player().experience.battleExperience;
    EXPECT_GT(after, before) << "the won piece paid out";
    UiDriver::Click("BackButton");
}

TEST_F(MetaPanelsTest, TheInventoryBadgeAndTheDailyChestPanel) {
    Visit();
    Resources::Load<Assets::Chest::Chest>("Chests/Rare")->GetFreeChest();
    EXPECT_TRUE(ShownIn("OpenInventory", "Badge/Dot"));
    ASSERT_TRUE(Clicked("OpenInventory"));
    Engine::Step(); // the panel's first frame
    // Opening the panel resets the count of new chests, while the chest itself stays owned until
    // Open is clicked.
    EXPECT_EQ(player().newChest, 0);
    ASSERT_TRUE(Clicked("Tile1"));
    EXPECT_TRUE(Shown("Details"));
    ASSERT_TRUE(Clicked("Open"));
    EXPECT_EQ(player().allChest[1], 0);
    EXPECT_TRUE(Shown("Result"));
    ASSERT_TRUE(Clicked("Canvas/Inventory/Result/Close"));
    EXPECT_FALSE(Shown("Result"));
    UiDriver::Click("BackButton");
    EXPECT_FALSE(ShownIn("OpenInventory", "Badge/Dot")) << "the reset shows once the button is enabled again";

    // The points are set before the panel opens, so that it finds the chest ready. Claiming it
    // then takes allChest[1] from 0 back to 1.
    player().rewards.dailyChestPoint = 150;
    ASSERT_TRUE(Clicked("OpenDailyChest"));
    Engine::Step(); // the panel's first frame
    EXPECT_TRUE(ShownIn("DailyChest", "Chest/Ready"));
    ASSERT_TRUE(Clicked("Canvas/DailyChest/Chest"));
    EXPECT_EQ(player().allChest[1], 1);
    // Earlier steps may have written the profile already. With the file deleted here, finding it
    // again proves that the closing click wrote it.
    std::filesystem::remove(SaveUtility::MSave::PathOf("playerData"));
    UiDriver::Click("BackButton");
    EXPECT_TRUE(std::filesystem::exists(SaveUtility::MSave::PathOf("playerData")))
        << "closing the panel saves";
}

} // namespace

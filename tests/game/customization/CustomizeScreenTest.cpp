// The customization screen: tabs fill and hide the 25 tiles and select the equipped element, more than 25
// elements are cut with an error line, the four purchase outcomes, equipping, and the tabs' data check.
#include "game/customization/CustomizeHandler.h"

#include "engine/core/Files.h"
#include "game/customization/Costumes.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/progression/MetaFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace meta_test;

namespace {

// Builds the customization panel in code, with a registered tile template in place of the real
// prefab, and drives it through its tab methods and button clicks. A tab fills the tiles and
// selects one; the selection decides the price label, the currency icon and whether the buy or the
// equip button shows; a purchase or an equip then changes the profile. The tests read the result
// from the active state of those objects and from the profile. Resources and equipped ids must be
// in place before the panel is opened, because opening it already loads and selects.
class CustomizeScreenTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        // Registered by name here, since Screen() gives the handler only the name "Test/Tile" to
        // make its tiles from.
        Templates::Register("Test/Tile", [](GameObject& root) {
            root.AddComponent<Button>();
            auto& tile = root.AddComponent<CustomizeElement>();
            tile._icon = &root.AddComponent<Image>();
            tile._selected = &root.CreateChild("Selected");
            for (int r = 0; r < 3; ++r)
                tile.rarity.emplace_back(&root.CreateChild("Rarity"));
            tile._free = &root.CreateChild("Free");
            tile._lockIcon = &root.CreateChild("Lock");
        });
    }
    void TearDown() override {
        // The cut test leaves the root on a temporary folder that is gone by now.
        Resources::SetRoot({});
        MetaFixture::TearDown();
    }
    CustomizeHandler& Screen() {
        GameObject& panel = GameObject::Create("Customize");
        // The panel stays inactive while its fields are filled, so the handler wakes up only when
        // all of them are set.
        panel.SetActive(false);
        auto& s = panel.AddComponent<CustomizeHandler>();
        s._content = &panel.CreateChild("Content");
        s._prefabElement = "Test/Tile";
        s._btnInteract = &panel.CreateChild("Buy").AddComponent<Button>();
        s._btnSelect = &panel.CreateChild("Equip").AddComponent<Button>();
        s._price = &panel.CreateChild("Price").AddComponent<RichText>();
        s._iconGem = &panel.CreateChild("Gem");
        s._iconGold = &panel.CreateChild("Gold");
        s._iconAds = &panel.CreateChild("Ads");
        GameObject& preview = GameObject::Create("Preview");
        preview.AddComponent<Animator>().AddParameter("Succes", AnimatorControllerParameterType::Trigger);
        s.character = &preview.AddComponent<CharacterCreator>();
        panel.SetActive(true);
        Engine::Step();
        return s;
    }
    // Tiles that are not needed stay in the list as inactive objects, so the size of the list says
    // nothing about what is on screen.
    static int Shown(CustomizeHandler& s) {
        int n = 0;
        for (auto& t : s._listObj)
            n += t->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
    static CustomizeElement& Tile(CustomizeHandler& s, int i) { return *s._listObj.at(i); }
    // Goes through the button's event, so the wiring from tile to screen is tested as well.
    static void Select(CustomizeHandler& s, int i) { Tile(s, i)._btnSelect->onClick.Invoke(); }
    static bool BuyShown(CustomizeHandler& s) { return s._btnInteract->gameObject().activeSelf(); }
    static bool EquipShown(CustomizeHandler& s) { return s._btnSelect->gameObject().activeSelf(); }
    static void Buy(CustomizeHandler& s) { s._btnInteract->onClick.Invoke(); }
};

TEST_F(CustomizeScreenTest, TabsFillTheTilesAndSelectTheEquippedElement) {
    auto tabs = Resources::Load<CustomizeTabs>("Costumize/Tabs");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabs.size(), 7u);
    // Indexed by slot: the 4 at index 2 equips the eyes with id 4.
    player().custumiseData = {0, 0, 4, 0, 0, 0, 0};
    CustomizeHandler& s = Screen();
    EXPECT_TRUE(s._FullCharacter);
    EXPECT_EQ(Shown(s), 3) << "the complete costumes first";

    // Opening the panel may have played sounds; from here only those of the tab change count.
    AudioLog::Clear();
    s.OnSelectBody("2_Eyes");
    EXPECT_FALSE(s._FullCharacter);
    // Stops the test here if the count is off, because the loop below reads tiles 0 to 5.
    ASSERT_EQ(Shown(s), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Tile(s, i)._currentData->id, i) << "sorted by id";
    EXPECT_TRUE(Tile(s, 4)._selected->activeSelf()) << "the equipped eyes";
    EXPECT_EQ(s._lastElement.get(), &Tile(s, 4));
    const auto& plays = AudioLog::plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].object, "ClickUpgrade");
    EXPECT_EQ(plays[1].object, "Click");

    s.OnSelectBody("0_MainBody");
    // Eight tiles are shown, so tile 4 is still visible and its frame has to be switched off, not
    // just hidden along with the tile.
    EXPECT_EQ(Shown(s), 8);
    EXPECT_FALSE(Tile(s, 4)._selected->activeSelf()) << "the last selection's frame goes";
    s.OnSelectedCharacter();
    EXPECT_EQ(Shown(s), 3);
}

TEST_F(CustomizeScreenTest, MoreElementsThanTilesAreCutWithAnErrorLine) {
    // 26 complete costumes of one element per slot.
    test::TempFolder root;
    std::string parts;
    for (int slot = 0; slot < 7; ++slot) {
        const std::string name(ToString(static_cast<EBodyPart>(slot)));
        const std::string folder = std::string(Costumes::kSlotFolders[slot]);
        std::filesystem::create_directories(root / ("Costumize/" + folder));
        ASSERT_TRUE(WriteFileAtomic(root / ("Costumize/" + folder + "/E.json"),
                                    R"({"id": 0, "rarity": "Standart", "bodyType": ")" + name + "\"}"));
        // Joins the seven paths into one JSON list body, with a comma before each part except the
        // first. All 26 costumes share it.
        parts += std::string(slot ? ", " : "") + "\"Costumize/" + folder + "/E\"";
    }
    std::filesystem::create_directories(root / "Costumize/Character");
    // Numbering from 100 keeps three digits in each name, so the order of the files (C100 to C125)
    // is also the order of the ids (0 to 25).
    for (int i = 0; i < 26; ++i)
        ASSERT_TRUE(WriteFileAtomic(root / ("Costumize/Character/C" + std::to_string(100 + i) + ".json"),
                                    "{\"id\": " + std::to_string(i) +
                                        R"(, "rarity": "Rare", "bodyType": "FullCharacter", "component": [)" +
                                        parts + "]}"));
    Resources::SetRoot(root.Path());
    LogCapture log;
    CustomizeHandler& s = Screen();
    // Ids 0 to 24 fill the tiles and id 25 is left out.
    EXPECT_EQ(Shown(s), 25);
    EXPECT_EQ(Tile(s, 24)._currentData->id, 24);
    EXPECT_TRUE(log.Contains("26 elements for 25 tiles"));

    // The tabs' data refuses such a catalogue, and a folder without its slot digit.
    ASSERT_TRUE(WriteFileAtomic(root / "Costumize/Tabs.json",
                                R"({"tabs": [{"label": "Eyes", "folder": "2_Eyes"}]})"));
    ASSERT_TRUE(
        WriteFileAtomic(root / "Costumize/Bad.json", R"({"tabs": [{"label": "X", "folder": "Gloves"}]})"));
    EXPECT_FALSE(Resources::Load<CustomizeTabs>("Costumize/Tabs"));
    EXPECT_TRUE(log.Contains("more than the 25 tiles"));
    // 25 costumes fit exactly. The same path now loads, so the earlier refusal was not remembered,
    // and a refusal of Bad.json can only come from its folder name.
    std::filesystem::remove(root / "Costumize/Character/C100.json");
    EXPECT_TRUE(Resources::Load<CustomizeTabs>("Costumize/Tabs"));
    EXPECT_FALSE(Resources::Load<CustomizeTabs>("Costumize/Bad"));
    EXPECT_TRUE(log.Contains("names no costume slot"));
}

// One screen goes through the outcomes in turn, so each step starts from the wallet, counter and
// owned elements the step before has left. In this tab the tile index is also the element's id.
TEST_F(CustomizeScreenTest, TheFourPurchaseOutcomes) {
    CustomizeHandler& s = Screen();
    s.OnSelectBody("0_MainBody");
    // Gold: MainBody_01 costs 100 gold.
    SetWallet(100, 0);
    Select(s, 1);
    EXPECT_EQ(s._price->text(), "100");
    EXPECT_TRUE(s._iconGold->activeSelf());
    EXPECT_TRUE(BuyShown(s));
    EXPECT_FALSE(EquipShown(s)) << "nothing to equip before it is owned";
    EXPECT_TRUE(Tile(s, 1)._lockIcon->activeSelf());
    // Opened after the panel is up, so the "Refresh" line found below belongs to the purchase.
    LogCapture log;
    Buy(s);
    EXPECT_TRUE(player().ownedBodyElement(0, 1));
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 0);
    EXPECT_FALSE(Tile(s, 1)._lockIcon->activeSelf());
    EXPECT_FALSE(BuyShown(s));
    EXPECT_TRUE(EquipShown(s));
    EXPECT_TRUE(log.Contains("Refresh"));
    // Read before another frame runs, while the trigger is still set.
    EXPECT_TRUE(s.character->GetComponent<Animator>()->GetBool("Succes"));
    EXPECT_EQ(Played("Purchese"), 1);

    // Short of money: MainBody_02 costs 200.
    Select(s, 2);
    Buy(s);
    EXPECT_TRUE(insufficient->activeSelf());
    EXPECT_EQ(Played("Error"), 1);
    EXPECT_FALSE(player().ownedBodyElement(0, 2));
    EXPECT_TRUE(BuyShown(s));

    // Ads: MainBody_03 unlocks after 3 watched ads, one counter for all such elements.
    Select(s, 3);
    EXPECT_EQ(s._price->text(), "Get Free");
    EXPECT_TRUE(s._iconAds->activeSelf());
    EXPECT_FALSE(s._iconGold->activeSelf());
    Buy(s);
    EXPECT_EQ(s._price->text(), "Get Free") << "the screen shows the count of the moment";
    // Lets the ad finish and its callback arrive; only then does the counter go from 0 to 1.
    Pump();
    EXPECT_EQ(player().ads.characteAds, 1);
    EXPECT_FALSE(player().ownedBodyElement(0, 3));
    // Selecting again redraws the label from the counter: 1 of 3.
    Select(s, 3);
    EXPECT_EQ(s._price->text(), "1/3");
    // Stands for the two ads still to watch. The next press finds 3 of 3 and grants the element
    // without a pump, so no ad is involved.
    player().ads.characteAds = 3;
    Buy(s);
    EXPECT_TRUE(player().ownedBodyElement(0, 3)) << "enough watched ads: unlocked at once";
    EXPECT_EQ(player().ads.characteAds, 3);
    EXPECT_FALSE(BuyShown(s));

    // Equip, then the preview goes back to the equipped costume when the panel closes.
    s._btnSelect->onClick.Invoke();
    EXPECT_EQ(player().custumiseData[0], 3);
    s.gameObject().SetActive(false);
}

} // namespace

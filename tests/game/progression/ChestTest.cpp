// Chests: which rarity each roll finds, the designer data checks, opening (a new element, an owned one paid
// back in gold, none left, nothing found) and buying by ad and by gems, and the new-chest badge.
#include "game/progression/Chest.h"
#include "game/progression/InventoryHandler.h"

#include "engine/core/DesignerEvent.h"
#include "engine/core/Files.h"
#include "engine/core/Random.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/progression/MetaFixture.h"

#include <gtest/gtest.h>
#include <set>

using namespace tumblix;
using namespace meta_test;
using Assets::Chest::Chest;
using Assets::Chest::ChestPool;
using Assets::Chest::RandomElement;
using Assets::Chest::VFXHandler;

namespace {

// Tests chests from the single roll up to the inventory screen. Odds makes a chest in memory for
// the roll tests and for the tests that open or buy one, while the data test loads chests and
// pools from JSON to see bad ones refused. Opening runs through a screen that ChestTest wires by
// hand: a tile selects the chest, the open button rolls a rarity, the pool supplies an element and
// the popup shows the result. The tests then compare the player record, the wallet and the last
// save, which have to agree.
Chest Odds(float s, float r, float e, ERarityType kind = ERarityType::Standart) {
    Chest c;
    c.rarity = kind;
    c.standartElement = s;
    c.rareElement = r;
    c.epicElement = e;
    return c;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// load the caller still receives the null pointer.
std::shared_ptr<const Body> Element(const char* path) {
    auto body = Resources::Load<Body>(path);
    EXPECT_TRUE(body) << path;
    return body;
}

TEST(ChestRollTest, WholePartsBoundTheRollsFromStandartUp) {
    struct Row {
        Chest chest;
        int roll;
        std::optional<ERarityType> found;
    };
    const auto S = ERarityType::Standart, R = ERarityType::Rare, E = ERarityType::Epic;
    // Each bound is the running sum of the whole parts and belongs to the lower rarity. For
    // 12.5/50/37.5 the bounds are 12, 62 and 99, so 12 is Standart, 13 to 62 Rare and 63 to 99
    // Epic. With 0/0/100 a roll of 0 still meets the Standart bound of 0. The 50/30/10 chest ends
    // at 90, so 91 finds nothing.
    const Row rows[] = {
        {Odds(70, 25, 5), 0, S},
        {Odds(70, 25, 5), 70, S},
        {Odds(70, 25, 5), 71, R},
        {Odds(70, 25, 5), 95, R},
        {Odds(70, 25, 5), 96, E},
        {Odds(70, 25, 5), 99, E},
        {Odds(12.5f, 50, 37.5f), 12, S},
        {Odds(12.5f, 50, 37.5f), 13, R},
        {Odds(12.5f, 50, 37.5f), 62, R},
        {Odds(12.5f, 50, 37.5f), 63, E},
        {Odds(12.5f, 50, 37.5f), 99, E},
        {Odds(0, 0, 100), 0, S},
        {Odds(0, 0, 100), 1, E},
        {Odds(0, 0, 100), 99, E},
        {Odds(50, 30, 10), 91, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.chest.RarityOfRoll(r.roll), r.found)
            << r.chest.standartElement << "/" << r.chest.rareElement << "/" << r.chest.epicElement << " roll "
            << r.roll;
    }
    EXPECT_TRUE(Odds(0, 0, 100).CanRoll(S)) << "a roll of 0 is always Standart";
    // The Rare bound is 0 as well, and Standart has already taken that roll, so no roll is left
    // for Rare.
    EXPECT_FALSE(Odds(0, 0, 100).CanRoll(R));
}

// Adds a complete inventory screen to the meta fixture, so that tests can select and open chests
// by their buttons.
class ChestTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        Chest::RegisterDesignerCalls();
    }
    void TearDown() override {
        DesignerCalls::Clear();
        // The data test points the resources at a temporary folder; the empty root undoes that for
        // the tests that follow.
        Resources::SetRoot({});
        MetaFixture::TearDown();
    }

    // The inventory screen with one tile per chest and the pool.
    InventoryHandler& Inventory(std::vector<std::shared_ptr<const Chest>> chests,
                                std::vector<std::shared_ptr<const Body>> pool) {
        GameObject& screen = GameObject::Create("Inventory");
        // The screen stays inactive until its references and tiles are all set, so nothing on it
        // is activated half wired.
        screen.SetActive(false);
        auto& inv = screen.AddComponent<InventoryHandler>();
        screen.AddComponent<Animator>().AddParameter("Active", AnimatorControllerParameterType::Bool);
        auto label = [&](const char* name) { return &screen.CreateChild(name).AddComponent<RichText>(); };
        inv._standartProcent = label("Standart");
        inv._rareProcent = label("Rare");
        inv._epicProcent = label("Epic");
        inv._chestName = label("Name");
        inv._chestCountLabel = label("Count");
        inv._chestIcon = &screen.CreateChild("Icon").AddComponent<Image>();
        inv._moneySprite = "Icons/Money";
        for (auto& badge : inv.rarity)
            badge = &screen.CreateChild("Badge");
        GameObject& right = screen.CreateChild("Right");
        // Starts hidden, so a test can see that selecting a tile is what shows it.
        right.SetActive(false);
        inv._rightMenu = &right;
        inv.openButton = &screen.CreateChild("Open").AddComponent<Button>();
        auto& random = screen.CreateChild("Pool").AddComponent<RandomElement>();
        random.currentList = std::move(pool);
        inv._ramdom = &random;
        GameObject& popup = screen.CreateChild("Popup");
        popup.SetActive(false);
        auto& vfx = popup.AddComponent<VFXHandler>();
        vfx._particleSystem = &popup.AddComponent<ParticleSystem>();
        vfx._img = &popup.CreateChild("Img").AddComponent<Image>();
        vfx._itemName = &popup.CreateChild("Text").AddComponent<RichText>();
        inv._vfx = &vfx;
        for (auto& chest : chests) {
            GameObject& tile = screen.CreateChild("Tile");
            auto& t = tile.AddComponent<ChestElement>();
            t._btnInteract = &tile.AddComponent<Button>();
            t.amount = &tile.CreateChild("Amount").AddComponent<RichText>();
            t._icon = &tile.AddComponent<Image>();
            for (auto& badge : t.rarity)
                badge = &tile.CreateChild("Badge");
            t.data = chest;
            inv._chests.push_back(&t);
        }
        screen.SetActive(true);
        // One frame after activation, before a test clicks anything.
        Engine::Step();
        return inv;
    }
    // Goes through the tile's click event as a player would. The at call throws on a tile index
    // that does not exist.
    void Select(InventoryHandler& inv, int tile) { inv._chests.at(tile)->_btnInteract->onClick.Invoke(); }
    void Open(InventoryHandler& inv) { inv.openButton->onClick.Invoke(); }
    VFXHandler& Popup(InventoryHandler& inv) { return *inv._vfx; }
};

TEST_F(ChestTest, DesignerDataIsCheckedAtLoad) {
    // Loaded before the root is switched below, so this is the game's own pool and not a test
    // file.
    auto pool = Resources::Load<ChestPool>("Chests/ChestPool");
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->chests.size(), 3u);

    test::TempFolder root;
    std::filesystem::create_directories(root / "Chests");
    std::filesystem::create_directories(root / "Costumize/2_Eyes");
    std::filesystem::create_directories(root / "Costumize/Character");
    ASSERT_TRUE(WriteFileAtomic(root / "Costumize/2_Eyes/E.json",
                                R"({"id": 1, "rarity": "Standart", "bodyType": "Eyes"})"));
    // A complete costume is not a slot element.
    ASSERT_TRUE(WriteFileAtomic(root / "Costumize/Character/C.json",
                                R"({"id": 0, "rarity": "Standart", "bodyType": "FullCharacter"})"));
    // A valid chest that can only give Standart, so the NotABody pool fails because of its element
    // and not because of its chest.
    ASSERT_TRUE(WriteFileAtomic(root / "Chests/Plain.json",
                                R"({"rarity": "Standart", "standartElement": 100, "rareElement": 0,
                                    "epicElement": 0})"));
    struct Row {
        const char* file;
        const char* json;
        const char* error;
    };
    // Short adds up to 99.7, but its whole parts give only 70 + 25 + 2 = 97, below 99. Negative
    // reaches 105 and is refused for the sign of rareElement. NoRare joins a chest that can roll
    // Rare with a pool whose only element is Standart. NotABody lists a complete costume, which
    // does not load as a slot element.
    const Row rows[] = {
        {"Chests/Short",
         R"({"rarity": "Rare", "standartElement": 70.9, "rareElement": 25.9, "epicElement": 2.9})",
         "below the 99"},
        {"Chests/Negative",
         R"({"rarity": "Rare", "standartElement": 110, "rareElement": -5, "epicElement": 0})", "rareElement"},
        {"Chests/NoRare", R"({"chests": ["Chests/Short2"], "elements": ["Costumize/2_Eyes/E"]})",
         "no Rare element"},
        {"Chests/NotABody", R"({"chests": ["Chests/Plain"], "elements": ["Costumize/Character/C"]})",
         "did not load"},
    };
    // The odds are valid, 50 + 50 + 0 = 100, so the NoRare pool can only fail for its missing Rare
    // element.
    ASSERT_TRUE(
        WriteFileAtomic(root / "Chests/Short2.json",
                        R"({"rarity": "Rare", "standartElement": 50, "rareElement": 50, "epicElement": 0})"));
    Resources::SetRoot(root.Path());
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFileAtomic(root / (std::string(r.file) + ".json"), r.json));
        LogCapture log;
        // The file name decides which type is loaded: NoRare and NotABody are pools.
        // "Chests/Negative" does not match the prefix and loads as a chest.
        const bool loaded = std::string(r.file).starts_with("Chests/No")
                                ? Resources::Load<ChestPool>(r.file) != nullptr
                                : Resources::Load<Chest>(r.file) != nullptr;
        EXPECT_FALSE(loaded) << r.file;
        EXPECT_TRUE(log.Contains(r.error)) << r.file;
    }
}

TEST_F(ChestTest, OpeningANewElementGrantsItAndSaves) {
    auto chest = std::make_shared<const Chest>(Odds(0, 100, 0, ERarityType::Rare));
    InventoryHandler& inv = Inventory({chest}, {Element("Costumize/2_Eyes/Eyes_04")});
    // Set before the tile is selected, because selecting is what puts the count on the label.
    player().allChest = {0, 2, 0};
    Select(inv, 0);
    EXPECT_EQ(inv._chestCountLabel->text(), "2");
    EXPECT_EQ(inv._rareProcent->text(), "100 %");
    EXPECT_TRUE(inv._rightMenu->activeSelf());
    // Forgets saves made while setting up, so that Saved below answers for the opening alone.
    ForgetSaves();
    LogCapture log;
    Open(inv);
    // Row 2 is Eyes and column 4 the element's id.
    EXPECT_TRUE(player().ownedBodyElement(2, 4));
    EXPECT_EQ(player().allChest[1], 1);
    ASSERT_TRUE(Saved());
    EXPECT_EQ(Stored().allChest[1], 1) << "granting saves the lower count with it";
    EXPECT_TRUE(Popup(inv).gameObject().activeSelf());
    EXPECT_EQ(Popup(inv)._img->sprite(), "Icons/Eyes_04");
    // A new element is shown by its icon alone; the text is used when an owned one is paid back in
    // gold.
    EXPECT_EQ(Popup(inv)._itemName->text(), "");
    EXPECT_EQ(Popup(inv)._particleSystem->startColor(), Popup(inv)._colors[1]);
    EXPECT_EQ(inv._chestCountLabel->text(), "1");
    EXPECT_EQ(inv._chests[0]->amount->text(), "1");
    EXPECT_EQ(Played("OpenChest"), 1);
    EXPECT_TRUE(log.Contains("Open Eyes: 4"));
}

TEST_F(ChestTest, AnOwnedElementIsPaidBackInGoldByItsRarity) {
    // The element's rarity, not the chest's, sets the gold, the text and the colour.
    std::vector<std::shared_ptr<const Body>> pool = {Element("Costumize/2_Eyes/Eyes_01"),
                                                     Element("Costumize/2_Eyes/Eyes_04"),
                                                     Element("Costumize/2_Eyes/Eyes_05")};
    // With the whole pool owned, no opening can grant a new element and each one has to pay gold.
    for (const auto& e : pool)
        player().ownedBodyElement(2, e->id) = true;
    InventoryHandler& inv =
        Inventory({std::make_shared<const Chest>(Odds(34, 33, 33, ERarityType::Epic))}, pool);
    // One Epic chest for each pass of the loop, so the count ends at exactly 0.
    player().allChest = {0, 0, 30};
    SetWallet(0, 0);
    Select(inv, 0);
    ForgetSaves();
    // A fixed seed makes the rolls repeatable. The check that all three payouts occur within 30
    // openings depends on it.
    Random::InitState(7);
    std::set<int> paid;
    for (int i = 0; i < 30; ++i) {
        const int before = WalletManager::Balance(TypeOfCurrensy::Gold);
        Open(inv);
        const int gold = WalletManager::Balance(TypeOfCurrensy::Gold) - before;
        // Stops the test on an unexpected amount, before that amount is used as a colour index.
        ASSERT_TRUE(gold == 100 || gold == 200 || gold == 300) << gold;
        paid.insert(gold);
        EXPECT_EQ(Popup(inv)._itemName->text(), std::to_string(gold) + " coin");
        EXPECT_EQ(Popup(inv)._img->sprite(), "Icons/Money");
        // The payouts 100, 200 and 300 map to the colours 0, 1 and 2: 200 / 100 - 1 = 1, the Rare
        // colour.
        EXPECT_EQ(Popup(inv)._particleSystem->startColor(), Popup(inv)._colors[gold / 100 - 1]);
    }
    EXPECT_EQ(paid.size(), 3u);
    EXPECT_EQ(player().allChest[2], 0);
    ASSERT_TRUE(Saved()) << "the gold and the lower count are saved together";
    EXPECT_EQ(Stored().allChest[2], 0);
    EXPECT_EQ(Stored().walletData.goldAmount, WalletManager::Balance(TypeOfCurrensy::Gold));
}

TEST_F(ChestTest, NoChestOrNoElementKeepsEverything) {
    auto epic = std::make_shared<const Chest>(Odds(0, 0, 100, ERarityType::Epic));
    // Only a Standart element: every roll but 0 finds an empty Epic list.
    InventoryHandler& inv = Inventory({epic}, {Element("Costumize/2_Eyes/Eyes_01")});
    // The player has no Epic chest yet, so opening must stop before any roll and play the error
    // sound once.
    Select(inv, 0);
    {
        LogCapture log;
        Open(inv);
        EXPECT_TRUE(log.Contains("Error non Chest"));
        EXPECT_EQ(Played("Error"), 1);
    }
    player().allChest = {0, 0, 1};
    // Selected again because the count was changed in the record and not through the screen.
    Select(inv, 0);
    Random::InitState(3);
    int kept = 0;
    // A failed opening leaves the chest with the player, so the same one is tried again. The loop
    // ends early if a roll of 0 finds the Standart element and uses the chest up.
    for (int i = 0; i < 20 && player().allChest[2] == 1; ++i) {
        LogCapture log;
        Open(inv);
        if (player().allChest[2] == 1) {
            ++kept;
            EXPECT_TRUE(log.Contains("found no element"));
            EXPECT_FALSE(Popup(inv).gameObject().activeSelf());
        }
    }
    EXPECT_GT(kept, 0);
    // One error sound from the attempt without a chest, plus one for each opening that found
    // nothing.
    EXPECT_EQ(Played("Error"), 1 + kept);
    EXPECT_FALSE(player().ownedBodyElement(2, 5));
}

TEST_F(ChestTest, AStandartChestForAnAdOthersForGems) {
    const Chest standart = Odds(70, 25, 5, ERarityType::Standart);
    // A Standart chest is paid for by a rewarded ad. The call only starts the ad, and the chest
    // arrives when Pump lets it finish.
    standart.BuyChest();
    EXPECT_EQ(player().allChest[0], 0) << "nothing before the ad's reward";
    Pump();
    EXPECT_EQ(player().allChest[0], 1);
    EXPECT_EQ(ads::MobileAds::showsStarted(ads::AdKind::Rewarded), 1);

    Chest epic = Odds(12.5f, 50, 37.5f, ERarityType::Epic);
    epic.price = 300;
    // One gem short of the price of 300: the insufficient funds notice shows, no chest is added
    // and no resource event is sent.
    SetWallet(0, 299);
    epic.BuyChest();
    EXPECT_TRUE(insufficient->activeSelf());
    EXPECT_EQ(player().allChest[2], 0);
    EXPECT_TRUE(Analytics::Events("resource").empty());

    SetWallet(0, 300);
    ForgetSaves();
    // The chest from the ad has already raised this counter, so the purchase is measured against
    // its current value.
    const int fresh = player().newChest;
    epic.BuyChest();
    // Having exactly the price is enough, and it leaves a balance of 0.
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
    EXPECT_EQ(player().allChest[2], 1);
    EXPECT_EQ(player().newChest, fresh + 1);
    ASSERT_TRUE(Saved());
    EXPECT_EQ(Stored().walletData.gemAmount, 0);
    const auto events = Analytics::Events("resource");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["itemId"], "Chest: Epic");
    EXPECT_EQ(events[0]["amount"], 300);
    EXPECT_EQ(Played("Purchese"), 1);
}

TEST_F(ChestTest, TheBadgeShowsChestsGainedSinceTheInventoryOpened) {
    GameObject& button = GameObject::Create("InventoryButton");
    GameObject& badge = button.CreateChild("Badge");
    // The component sits on the button and not on the badge, so it stays active while it hides the
    // badge.
    button.SetActive(false);
    auto& b = button.AddComponent<ButtonInventory>();
    b._chestCount = &badge.CreateChild("Count").AddComponent<RichText>();
    button.SetActive(true);
    EXPECT_FALSE(badge.activeSelf());
    Chest::RegisterDesignerCalls();
    // The badge appears without the button being enabled again, so it reacts to the gain itself.
    Resources::Load<Chest>("Chests/Rare")->GetFreeChest();
    EXPECT_TRUE(badge.activeSelf());
    EXPECT_EQ(b._chestCount->text(), "1");

    // Opening the inventory resets newChest even when the screen has no tiles and no pool.
    Inventory({}, {});
    EXPECT_EQ(player().newChest, 0);
    EXPECT_TRUE(badge.activeSelf()) << "the badge learns of the reset when next enabled";
    // Switching the button off and on runs its enable code again, which now finds no new chests
    // and hides the badge.
    button.SetActive(false);
    button.SetActive(true);
    EXPECT_FALSE(badge.activeSelf());
}

} // namespace

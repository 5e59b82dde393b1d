// The costume catalogue: what loading accepts and refuses, and buying, granting and equipping against the
// profile, the wallet, the skin ad and the profile file.
#include "game/customization/Costumes.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/services/AdsManager.h"
#include "game/wallet/TransactionHandler.h"
#include "tests/game/wallet/WalletFixture.h"

#include <fstream>

namespace {

using namespace tumblix;
using namespace wallet_test;
using SaveUtility::MSave;

// Exercises the costume catalogue from loading to ownership. Elements come from the shipped
// assets, or from a small catalogue that one test writes and points the resource root at. Buying,
// granting and equipping then change the shared UWorld::playerSaveData, and the tests read the
// outcome there, in the wallet balance, in the analytics and sound records and in the profile
// file. An observer installed in SetUp counts profile writes, so a test can tell how often an
// action saved.
class CostumeCatalogueTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        GameObject::Create("Handler").AddComponent<TransactionHandler>();
        // Reads the wallet data out of the profile, so the base SetUp has to run before this.
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        // The comparison adds 1 for a profile write and 0 for other events. The lambda holds this
        // fixture, so TearDown has to drop it.
        EventLog::AddObserver([this](const std::string& event) { saves += event == "profile-saved"; });
    }
    void TearDown() override {
        EventLog::ClearObservers();
        // One test points the root at its own folder; the others need the shipped catalogue again.
        Resources::SetRoot({});
        WalletFixture::TearDown();
    }
    // Loads the whole slot on each call and returns null for an unknown id. The shared pointer
    // keeps the element alive after the loaded list is gone.
    static std::shared_ptr<const Body> Element(EBodyPart slot, int id) {
        for (auto& b : Costumes::LoadSlot(slot))
            if (b->id == id) return b;
        return nullptr;
    }
    // Binary mode keeps the bytes as they are, so two reads can be compared exactly. A file that
    // cannot be opened gives an empty string.
    static std::string FileText() {
        std::ifstream in(MSave::PathOf("playerData"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The profile's writes, as the data root reports them.
    int saves = 0;
};

TEST_F(CostumeCatalogueTest, TheShippedCatalogueLoadsWhole) {
    LogCapture log;
    for (int slot = 0; slot < 7; ++slot) {
        auto elements = Costumes::LoadSlot(static_cast<EBodyPart>(slot));
        // A lower bound, so new elements can be shipped without touching this test; the three
        // costumes below are an exact count.
        ASSERT_GE(elements.size(), 6u) << slot;
        for (auto& e : elements)
            EXPECT_EQ(static_cast<int>(e->bodyType), slot);
    }
    EXPECT_EQ(Costumes::LoadCharacters().size(), 3u);
    // The message reads the first line only when the check fails, so indexing an empty log cannot
    // happen.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
}

// Each bad file breaks one rule, and its refusal must name both the file and the reason. Good
// files sit beside them, which shows that a refusal does not take its neighbours along.
TEST_F(CostumeCatalogueTest, LoadingRefusesWhatTheProfileCannotHold) {
    const auto root = dataDir / "assets";
    auto write = [&](const std::string& path, const std::string& text) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / (path + ".json")) << text;
    };
    auto element = [](int id, const char* slot) {
        return std::string(R"({"id":)") + std::to_string(id) + R"(,"price":10,"rarity":"Rare","bodyType":")" +
               slot + R"("})";
    };
    write("Costumize/2_Eyes/A", element(0, "Eyes"));
    write("Costumize/2_Eyes/B", element(19, "Eyes"));
    // The owned matrix is flat with 20 ids per slot: id 20 of slot 2 would be index 2 * 20 + 20 =
    // 60, which is id 0 of slot 3.
    write("Costumize/2_Eyes/C", element(20, "Eyes"));  // past the matrix
    write("Costumize/2_Eyes/D", element(-1, "Eyes"));  // negative
    write("Costumize/2_Eyes/E", element(0, "Eyes"));   // the id of A again
    write("Costumize/2_Eyes/F", element(3, "Gloves")); // not the folder's slot
    // A known body type, but one for complete costumes, so it is refused inside a slot folder.
    write("Costumize/2_Eyes/G", element(4, "FullCharacter"));
    write("Costumize/2_Eyes/H", R"({"id":5,"rarity":"Legend","bodyType":"Eyes"})");
    for (const char* s : {"0_MainBody", "1_BodyPart", "3_Gloves", "4_HeadParts", "5_Mouth", "6_Tails"}) {
        // Drops the digit and the underscore: "3_Gloves" becomes the body type "Gloves".
        std::string name = std::string(s).substr(2);
        write(std::string("Costumize/") + s + "/X", element(1, name.c_str()));
    }
    auto costume = [](std::vector<std::string> parts) {
        nlohmann::json j{{"id", 9}, {"price", 0}, {"rarity", "Epic"}, {"bodyType", "FullCharacter"}};
        j["component"] = parts;
        return j.dump();
    };
    // Eyes uses A with id 0 and the other slots use X with id 1, which gives the array {1, 1, 0,
    // 1, 1, 1, 1} expected below.
    std::vector<std::string> seven = {
        "Costumize/0_MainBody/X",  "Costumize/1_BodyPart/X", "Costumize/2_Eyes/A", "Costumize/3_Gloves/X",
        "Costumize/4_HeadParts/X", "Costumize/5_Mouth/X",    "Costumize/6_Tails/X"};
    write("Costumize/Character/Good", costume(seven));
    auto six = seven;
    six.pop_back();
    write("Costumize/Character/Six", costume(six));
    auto twice = seven;
    // Replaces the Tails part, so the count is still seven and only the doubled slot can be the
    // reason.
    twice[6] = "Costumize/2_Eyes/B";
    write("Costumize/Character/Twice", costume(twice));
    auto missing = seven;
    missing[0] = "Costumize/0_MainBody/Nope";
    write("Costumize/Character/Missing", costume(missing));
    Resources::SetRoot(root);

    LogCapture log;
    auto eyes = Costumes::LoadSlot(EBodyPart::Eyes);
    // Of the eight files only A and B stay, with the lowest and the highest id a slot can hold.
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_EQ(eyes[0]->id, 0);
    EXPECT_EQ(eyes[1]->id, 19);
    struct Refusal {
        const char* file;
        const char* why;
    } refusals[] = {
        {"2_Eyes/C", "id"},
        {"2_Eyes/D", "id"},
        {"2_Eyes/E", "a second element with id 0"},
        {"2_Eyes/F", "is not the slot of its folder"},
        {"2_Eyes/G", "bodyType"},
        {"2_Eyes/H", "rarity"},
        {"Character/Six", "seven components"},
        {"Character/Twice", "a second component for slot Eyes"},
        {"Character/Missing", "did not load"},
    };
    auto characters = Costumes::LoadCharacters();
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0]->BodyComponentToArray(), (std::array<std::int32_t, 7>{1, 1, 0, 1, 1, 1, 1}));
    // File and reason must stand in the same log line; found in two different lines they would not
    // count. On a failure the whole log is printed.
    for (const Refusal& r : refusals) {
        bool found = false;
        for (const auto& line : log.Lines())
            found |=
                line.text.find(r.file) != std::string::npos && line.text.find(r.why) != std::string::npos;
        EXPECT_TRUE(found) << r.file << " / " << r.why << "\n"
                           << [&] {
                                  std::string all;
                                  for (const auto& line : log.Lines())
                                      all += line.text + "\n";
                                  return all;
                              }();
    }
}

TEST_F(CostumeCatalogueTest, BuyingWithGoldChargesSavesReportsAndPlays) {
    auto eyes = Element(EBodyPart::Eyes, 2); // 300 gold in the shipped catalogue
    ASSERT_TRUE(eyes);
    ASSERT_EQ(eyes->price, 300);
    ASSERT_FALSE(eyes->isPremium || eyes->withAds);
    WalletManager::AddMoney(250, TypeOfCurrensy::Gold); // 300 with the new profile's 50
    int done = 0;
    // The callback runs inside BuyElement, before the sound: it still counts 0 plays, and the
    // check after the call counts 1.
    eyes->BuyElement([&] {
        ++done;
        EXPECT_EQ(Played("Purchese"), 0) << "the sound follows the purchase";
    });
    EXPECT_EQ(done, 1);
    // 50 + 250 - 300 = 0: a balance equal to the price is enough.
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 0);
    EXPECT_TRUE(eyes->GetOwned());
    EXPECT_EQ(Played("Purchese"), 1);
    const nlohmann::json file = nlohmann::json::parse(FileText());
    EXPECT_EQ(file["walletData"]["goldAmount"], 0);
    // Eyes is slot 2 and the element has id 2, so its flag is at flat index 42.
    EXPECT_EQ(file["ownedBodyElement"]["array"][2 * 20 + 2], true);
    auto sinks = Analytics::Events("resource");
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0]["currency"], "Gold");
    EXPECT_EQ(sinks[0]["amount"], 300);
    EXPECT_EQ(sinks[0]["itemId"], "Character: Eyes");

    // Short of money: the panel's sound, nothing bought.
    auto epic = Element(EBodyPart::Eyes, 5);
    ASSERT_TRUE(epic->isPremium);
    epic->BuyElement([&] { ++done; });
    // Still 1 from the first purchase: a refused one does not run the callback.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(epic->GetOwned());
    EXPECT_EQ(Played("Error"), 1);
}

TEST_F(CostumeCatalogueTest, AdUnlockedElementsCountWatchedAdsAndNeverSpendThem) {
    ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
    GameObject::Create("Ads").AddComponent<AdsManager>();
    // Waits for the ad service before looking at the queue, because its work may still post
    // callbacks. Each step runs what is queued, which can start more ad work, hence the repeated
    // rounds.
    auto pump = [] {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(ads::MobileAds::WaitIdle());
            if (MainThreadQueue::Pending() == 0) return;
            Engine::Step();
        }
    };
    // The pump returns without a frame when nothing is queued, so the first frame is stepped by
    // hand.
    Engine::Step();
    pump();
    auto gloves = Element(EBodyPart::Gloves, 3); // three ads
    ASSERT_TRUE(gloves && gloves->withAds);
    ASSERT_EQ(gloves->price, 3);
    auto& counter = UWorld::playerSaveData->ads.characteAds;
    counter = 1;
    int done = 0;
    // The price is 3 and the counter starts at 1. The two presses each show an ad and raise it to
    // 2 and then 3, and neither grants the gloves; the third press finds 3 and grants them without
    // an ad.
    for (int press = 0; press < 2; ++press) {
        gloves->BuyElement([&] { ++done; });
        pump();
        EXPECT_EQ(counter, 2 + press);
        EXPECT_FALSE(gloves->GetOwned());
        ASSERT_TRUE(MSave::Exist());
        EXPECT_EQ(MSave::LoadData(Player(), "playerData")->ads.characteAds, 2 + press)
            << "a watched ad is saved when it counts";
    }
    gloves->BuyElement([&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(gloves->GetOwned());
    EXPECT_EQ(counter, 3);

    // The counter is shared: another element priced below it is bought at the first press.
    counter = 5;
    auto tails = Element(EBodyPart::Tails, 3);
    tails->BuyElement();
    EXPECT_TRUE(tails->GetOwned());
    EXPECT_EQ(counter, 5);
    // The gold is still the new profile's 50: ad elements do not touch the wallet.
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 50);
}

TEST_F(CostumeCatalogueTest, CompleteCostumesGrantSevenPartsAndSelectBySlot) {
    std::shared_ptr<const FullCharacter> costume;
    for (auto& c : Costumes::LoadCharacters())
        if (c->id == 1) costume = c;
    ASSERT_TRUE(costume);
    // Laid out of slot order: selecting still goes by slot.
    FullCharacter shuffled = *costume;
    std::reverse(shuffled.component.begin(), shuffled.component.end());

    shuffled.GetFree();
    // One write for each of the seven parts, and none more for the costume's own entry.
    EXPECT_EQ(saves, 7);
    EXPECT_EQ(UWorld::playerSaveData->ownedCharacters, std::vector<std::int32_t>{1});
    // Indexed by slot. Going by position in the reversed list would give {5, 0, 3, 1, 2, 0, 4}
    // instead.
    const std::array<std::int32_t, 7> ids{4, 0, 2, 1, 3, 0, 5};
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_TRUE(UWorld::playerSaveData->ownedBodyElement(slot, ids[static_cast<std::size_t>(slot)]))
            << slot;
    shuffled.SelectElement();
    EXPECT_EQ(UWorld::playerSaveData->custumiseData, ids);

    shuffled.GetFree();
    // A second grant appends the id again, so the list can hold repeats and its size is not the
    // number of different costumes.
    EXPECT_EQ(UWorld::playerSaveData->ownedCharacters, (std::vector<std::int32_t>{1, 1}));
    EXPECT_TRUE(shuffled.GetOwned());

    // One element: its slot only, and no write.
    const std::string before = FileText();
    Element(EBodyPart::Mouth, 4)->SelectElement();
    EXPECT_EQ(UWorld::playerSaveData->custumiseData, (std::array<std::int32_t, 7>{4, 0, 2, 1, 3, 4, 5}));
    EXPECT_EQ(FileText(), before);
}

} // namespace

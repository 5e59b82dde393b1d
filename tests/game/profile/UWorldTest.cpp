// The data root: when it saves, in which order it changes, raises and writes, and its weak handler.
#include "game/profile/UWorld.h"

#include "engine/core/GameObject.h"
#include "game/customization/Body.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/wallet/ShopController.h"
#include "game/wallet/TransactionHandler.h"
#include "tests/support/EngineTest.h"

using Assets::Scripts::GameManager::UWorld;
using SaveUtility::MSave;

namespace {

// Runs the static data root against saves that MSave writes and reads back. Each test starts with
// a fresh Player in UWorld::playerSaveData, changes it directly or through UWorld, and compares
// the "playerData" record from Stored with what it expects. The player record and the
// ChangeChestCount event are static and outlive the fixture object, so TearDown drops the record
// and clears the listeners before the engine fixture goes down.
class UWorldTest : public tumblix::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        UWorld::playerSaveData = std::make_unique<Player>();
    }
    void TearDown() override {
        UWorld::playerSaveData.reset();
        ShopController::ChangeChestCount.Clear();
        EngineTest::TearDown();
    }
    Player Stored() { return *MSave::LoadData(Player(), "playerData"); }
};

} // namespace

TEST_F(UWorldTest, AutoSaveWithoutRecordWritesAndReportsNothing) {
    UWorld::playerSaveData.reset();
    tumblix::LogCapture log;
    EXPECT_FALSE(UWorld::AutoSave());
    EXPECT_FALSE(MSave::Exist());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UWorldTest, AutoSaveWritesTheWholeRecord) {
    UWorld::playerSaveData->spinPoint = 3;
    EXPECT_TRUE(UWorld::AutoSave());
    EXPECT_EQ(Stored(), *UWorld::playerSaveData);
}

TEST_F(UWorldTest, AddChestCountsThenRaisesOnceThenSaves) {
    struct Case {
        ERarityType type;
        int count;
        std::array<std::int32_t, 3> chests;
    };
    // The slots run Standart, Rare, Epic, so two Epic chests give {0, 0, 2}. newChest goes up by
    // one per call and not by count: the row with 5 chests and the row with 0 both expect 1.
    for (const Case& c : {Case{ERarityType::Epic, 2, {0, 0, 2}}, Case{ERarityType::Standart, 0, {0, 0, 0}},
                          Case{ERarityType::Rare, 5, {0, 5, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The previous row left its file behind; without this the Exist check in the listener
        // would see it and fail.
        std::filesystem::remove(MSave::PathOf("playerData"));
        UWorld::playerSaveData = std::make_unique<Player>();
        std::vector<std::string> order;
        // The listener runs inside AddChest, so its checks see the moment of the raise: counts
        // already changed, nothing written yet.
        tumblix::CallbackToken token = ShopController::ChangeChestCount.Add([&] {
            order.push_back("event");
            EXPECT_EQ(UWorld::playerSaveData->allChest, c.chests);
            EXPECT_EQ(UWorld::playerSaveData->newChest, 1);
            EXPECT_FALSE(MSave::Exist()) << "the file is written after the event";
        });
        UWorld::AddChest(c.type, c.count);
        // The lambda holds references to this row's locals, so it must leave the static event
        // before the row ends.
        ShopController::ChangeChestCount.Remove(token);

        EXPECT_EQ(order, std::vector<std::string>{"event"});
        Player stored = Stored();
        EXPECT_EQ(stored.allChest, c.chests);
        EXPECT_EQ(stored.newChest, 1);
    }
}

TEST_F(UWorldTest, AddChestWithoutListenersStillSaves) {
    UWorld::AddChest(ERarityType::Rare, 1);
    UWorld::AddChest(ERarityType::Rare, 1);
    EXPECT_EQ(Stored().allChest, (std::array<std::int32_t, 3>{0, 2, 0}));
    EXPECT_EQ(Stored().newChest, 2);
}

TEST_F(UWorldTest, AddDailyChestPointAddsAndSaves) {
    UWorld::AddDailyChestPoint(5);
    EXPECT_EQ(Stored().rewards.dailyChestPoint, 5);
    UWorld::AddDailyChestPoint(10);
    EXPECT_EQ(Stored().rewards.dailyChestPoint, 15);
}

TEST_F(UWorldTest, ContainElementReadsTheSlotRowAndIdColumn) {
    Body element;
    element.bodyType = EBodyPart::Eyes;
    element.id = 5;
    EXPECT_FALSE(UWorld::ContainElement(element));
    // The row is the body part and the column the id. With 20 ids to a row, Eyes 5 lies at 2 * 20
    // + 5 = 45 in the flat array.
    UWorld::playerSaveData->ownedBodyElement(2, 5) = true;
    EXPECT_TRUE(UWorld::ContainElement(element));
    EXPECT_TRUE(UWorld::playerSaveData->ownedBodyElement.cells()[45]);

    element.id = 20; // would read cell (3, 0) through the flat array
    EXPECT_THROW(UWorld::ContainElement(element), std::out_of_range);
    EXPECT_FALSE(MSave::Exist()) << "asking saves nothing";
}

TEST_F(UWorldTest, TransactionHandlerIsTheLastCreatedAndClearsWhenDestroyed) {
    EXPECT_FALSE(UWorld::transaction);
    auto& first = tumblix::GameObject::Create("Shop").AddComponent<TransactionHandler>();
    EXPECT_EQ(UWorld::transaction.get(), &first);
    auto& second = tumblix::GameObject::Create("Menu").AddComponent<TransactionHandler>();
    EXPECT_EQ(UWorld::transaction.get(), &second);

    // The first handler still exists here, yet the pointer becomes empty and does not fall back to
    // it.
    tumblix::Destroy(&second.gameObject());
    tumblix::Engine::Step();
    EXPECT_FALSE(UWorld::transaction) << "a destroyed handler reads as none, never as a stray pointer";
}

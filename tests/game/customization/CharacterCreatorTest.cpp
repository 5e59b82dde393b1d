// The avatar builder: the costume read from its owner's properties in a room, the profile's outside one,
// previews, and the developer key.
#include "game/customization/CharacterCreator.h"

#include "engine/core/Input.h"
#include "game/customization/Costumes.h"
#include "game/profile/GameSettings.h"
#include "game/profile/UWorld.h"
#include "tests/net/service/ServiceFixture.h"

namespace {

using namespace tumblix;
using Assets::Scripts::GameManager::UWorld;

// The shown piece per slot, -1 for none.
std::array<int, 7> Shown(const CharacterCreator& c) {
    // Slots with no active piece keep the -1 filled in here. If two pieces of a slot are active,
    // the check below fails and the later one is returned.
    std::array<int, 7> shown;
    shown.fill(-1);
    for (std::size_t slot = 0; slot < c._bodyParts.size(); ++slot)
        for (std::size_t i = 0; i < c._bodyParts[slot]._obj.size(); ++i)
            if (c._bodyParts[slot]._obj[i]->activeSelf()) {
                EXPECT_EQ(shown[slot], -1) << "two pieces in slot " << slot;
                shown[slot] = static_cast<int>(i);
            }
    return shown;
}

// Gives the tests a profile whose costume differs from all zeros, and a "Character" template for
// avatars made over the network. The profile and the chosen settings are static, so TearDown puts
// both back for the tests that follow, even if a test stopped after switching to the developer
// settings.
class CharacterCreatorTest : public testkit::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        UWorld::playerSaveData = std::make_unique<Player>();
        UWorld::playerSaveData->custumiseData = {1, 2, 3, 4, 5, 0, 1};
        Templates::Register("Character", [](GameObject& root) {
            root.AddComponent<NetworkView>();
            root.AddComponent<CharacterCreator>().BuildPieces(root.CreateChild("MeshRoot").transform());
        });
    }
    void TearDown() override {
        UWorld::playerSaveData.reset();
        GameSettings::Use("Game");
        ServiceTest::TearDown();
    }
    CharacterCreator& Preview() {
        GameObject& go = GameObject::Create("Preview");
        // Inactive while its pieces are built, so that the component wakes with its slots already
        // filled; the step afterwards gives it a frame to dress.
        go.SetActive(false);
        auto& c = go.AddComponent<CharacterCreator>();
        c.BuildPieces(go.transform());
        go.SetActive(true);
        Engine::Step();
        return c;
    }
};

// Key Cn fills index n - 1, so C5 = 2 lands at index 4. A value of another type reads as 0 instead
// of being converted, even the string "3" or 2.0f, while an integer passes through unchanged
// however large or negative. Key names are case-sensitive.
TEST(CharacterCreatorCostume, ReadsTheSevenKeysAndZeroForAnythingElse) {
    struct Case {
        const char* what;
        Properties props;
        std::array<std::int32_t, 7> costume;
    } cases[] = {
        {"none", {}, {0, 0, 0, 0, 0, 0, 0}},
        {"C1 and C5", {{"C1", 3}, {"C5", 2}}, {3, 0, 0, 0, 2, 0, 0}},
        {"all",
         {{"C1", 1}, {"C2", 2}, {"C3", 3}, {"C4", 4}, {"C5", 5}, {"C6", 6}, {"C7", 7}},
         {1, 2, 3, 4, 5, 6, 7}},
        {"not integers",
         {{"C1", std::string("3")}, {"C2", 2.0f}, {"C3", true}, {"C4", std::vector<std::int32_t>{4}}},
         {0, 0, 0, 0, 0, 0, 0}},
        {"out of range kept for the slot to refuse",
         {{"C2", -5}, {"C3", 1 << 30}},
         {0, -5, 1 << 30, 0, 0, 0, 0}},
        {"other keys", {{"C0", 9}, {"C8", 9}, {"c1", 9}, {"SP", true}}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterCreator::CostumeOf(c.props), c.costume) << c.what;
}

TEST_F(CharacterCreatorTest, InARoomTheOwnersPropertiesDressTheAvatar) {
    PeerMastersRoom();
    // The profile holds {1, 2, 3, 4, 5, 0, 1}, so the zeros expected for the missing keys and for
    // the string in C3 show that nothing is taken from it.
    NetworkService::SetLocalPlayerProperties({{"C1", 3}, {"C5", 2}, {"C3", std::string("x")}, {"C4", 99}});
    Frames();
    GameObject* avatar = NetworkService::Instantiate("Character", {}, kIdentity);
    ASSERT_TRUE(avatar);
    Frames(1);
    // C4 = 99 has no piece: the slot stays empty rather than failing.
    EXPECT_EQ(Shown(*avatar->GetComponent<CharacterCreator>()), (std::array<int, 7>{3, 0, 0, -1, 2, 0, 0}));
}

TEST_F(CharacterCreatorTest, OutsideARoomThePreviewShowsTheProfileAndPreviewsOneSlot) {
    CharacterCreator& c = Preview();
    EXPECT_EQ(Shown(c), (std::array<int, 7>{1, 2, 3, 4, 5, 0, 1}));
    c.CreateCharacter(2, 5);
    EXPECT_EQ(Shown(c), (std::array<int, 7>{1, 2, 5, 4, 5, 0, 1}));
    // The refresh brings back piece 3 in slot 2, which shows that the preview left the profile as
    // it was.
    c.RefreshCharacter();
    EXPECT_EQ(Shown(c), (std::array<int, 7>{1, 2, 3, 4, 5, 0, 1}));
    // An index below zero and one past the last piece both empty the slot.
    c._bodyParts[6].SetElement(-1);
    c._bodyParts[5].SetElement(20);
    EXPECT_EQ(Shown(c), (std::array<int, 7>{1, 2, 3, 4, 5, -1, -1}));
    LogCapture log;
    // Slots run from 0 to 6, so 7 is the first one refused.
    c.CreateCharacter(7, 0);
    EXPECT_TRUE(log.Contains("no slot 7"));
}

TEST_F(CharacterCreatorTest, TheDeveloperKeyGrantsAnEpicChestOnlyWithTheDeveloperSetting) {
    GameSettings::Use("Developer");
    Preview();
    Preview(); // every builder reacts
    LogCapture log;
    InputSource::PressKey(KeyCode::L);
    Engine::Step();
    // One key press reaches both previews, and each grants a chest: hence 2 in the last place, 2
    // new chests and two log lines.
    EXPECT_EQ(UWorld::playerSaveData->allChest, (std::array<std::int32_t, 3>{0, 0, 2}));
    EXPECT_EQ(UWorld::playerSaveData->newChest, 2);
    EXPECT_EQ(log.Count("Buy Chest 2"), 2);

    GameSettings::Use("Game"); // the release game
    // The release needs a frame of its own, so that the next press counts as a new one. With the
    // key still held, an unchanged chest count would prove nothing about the setting.
    InputSource::ReleaseKey(KeyCode::L);
    Engine::Step();
    InputSource::PressKey(KeyCode::L);
    Engine::Step();
    EXPECT_EQ(UWorld::playerSaveData->allChest[2], 2);
}

} // namespace

// The battle pass: which pieces a level-up and the premium purchase grant, the track's designer data, and
// the screen's slots, level bar and costume previews.
#include "game/progression/BattlePass.h"

#include "engine/core/DesignerEvent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiDriver.h"
#include "game/customization/CharacterCreator.h"
#include "game/customization/FullCharacter.h"
#include "game/progression/PlayerExperience.h"
#include "game/progression/RewardFunction.h"
#include "game/scenes/GameScenes.h"
#include "game/wallet/TransactionHandler.h"
#include "net/service/NetworkService.h"
#include "sdk/ads/MobileAds.h"
#include "tests/game/wallet/WalletFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace wallet_test;
using Assets::BattlePass::BattleSlider;
using Assets::BattlePass::PlayerExperience;

namespace {

// Tests the battle pass at two levels. This fixture builds a pass of six hand-made pieces whose
// rewards only record their index, which shows exactly what a level-up or a purchase grants and in
// which order; BattlePassScreenTest loads the menu scene and works the screen through UiDriver.
// Both act on the experience record in UWorld::playerSaveData and on the wallet initialised from
// it. Designer calls are registered globally, so both fixtures clear them before the wallet
// fixture is torn down.
class BattlePassTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        // Each piece passes its own index, so granted lists the pieces in the order they were
        // paid. Piece 4 also adds experience, which raises the level while the purchase is still
        // handing out rewards.
        DesignerCalls::Static("Test.Grant", DesignerArg::Int, [this](const DesignerCall& c) {
            granted.push_back(c.intArg);
            if (c.intArg == 4) UWorld::playerSaveData->experience.AddExperience(10000); // one more level
        });
    }
    void TearDown() override {
        // The "Test.Grant" handler captures this fixture, so it must not stay registered after the
        // fixture is gone.
        DesignerCalls::Clear();
        WalletFixture::TearDown();
    }
    // Pieces 0 to 5: the free ones are 1 and 3.
    BattlePass& Pass() {
        GameObject& go = GameObject::Create("Pass");
        // The object stays inactive while the pieces are added, so the component is activated with
        // a full list.
        go.SetActive(false);
        auto& pass = go.AddComponent<BattlePass>();
        for (int i = 0; i < 6; ++i) {
            const nlohmann::json calls = nlohmann::json::array({{{"call", "Test.Grant"}, {"arg", i}}});
            const nlohmann::json piece = {
                {"isFree", i == 1 || i == 3}, {"amount", std::to_string(i)}, {"onReward", calls}};
            pass._reward.push_back(Parse<BattlePiece>(piece));
        }
        go.SetActive(true);
        return pass;
    }
    // Parses a piece from JSON in memory through its own FromJson, so no resource file is needed.
    template <class T> static T Parse(const nlohmann::json& json) {
        ResourceReader in(json, "", nullptr);
        return T::FromJson(in);
    }
    PlayerExperience& xp() { return UWorld::playerSaveData->experience; }
    std::vector<int> granted;
};

TEST_F(BattlePassTest, FreePiecesAtTheirLevelPremiumOnesOnceThePassIsBought) {
    // Creating the handler also sets UWorld::transaction.
    GameObject::Create("Shop").AddComponent<TransactionHandler>();
    BattlePass& pass = Pass();
    pass.GetReward(1);
    pass.GetReward(2); // premium, not owned
    EXPECT_EQ(granted, std::vector<int>({1}));

    // Writing the level directly is not a level-up and grants nothing, so granted still has one
    // entry after the refused purchase.
    xp().lvl = 4;
    pass.BuyBattlePass(); // short of gems: nothing changes
    EXPECT_FALSE(xp().isPremium);
    EXPECT_EQ(granted.size(), 1u);

    WalletManager::AddMoney(BattlePass::kPremiumPrice, TypeOfCurrensy::Gem);
    // Cleared so that the next list holds only what the purchase grants; the free pieces 1 and 3
    // must not appear in it.
    granted.clear();
    pass.BuyBattlePass();
    EXPECT_TRUE(xp().isPremium);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 0);
    // Premium pieces up to the level read at the purchase, in order: piece 4's own credit reaches level 5,
    // whose piece waits for its level-up.
    EXPECT_EQ(granted, std::vector<int>({0, 2, 4}));
    EXPECT_EQ(xp().lvl, 5);
    // The gems cover the price again, so only the ownership check can stop the second purchase.
    WalletManager::AddMoney(BattlePass::kPremiumPrice, TypeOfCurrensy::Gem);
    pass.BuyBattlePass(); // owned: no second charge, no second grant
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), BattlePass::kPremiumPrice);
    EXPECT_EQ(granted, std::vector<int>({0, 2, 4}));

    granted.clear();
    // Piece 5 is premium and is paid now that the pass is owned.
    pass.GetReward(5);
    LogCapture log;
    pass.GetReward(6); // past the last piece
    EXPECT_EQ(granted, std::vector<int>({5}));
    EXPECT_TRUE(log.Contains("BattlePass: no piece for level 6"));
}

TEST_F(BattlePassTest, TheTrackHasAPieceForEveryLevelWiredToKnownCalls) {
    // The real handlers are registered before the track is loaded, because its pieces name them in
    // their reward calls.
    Assets::Scripts::Menu::RewardFunction::RegisterDesignerCalls();
    BattlePass::RegisterDesignerCalls();
    LogCapture log;
    const auto pieces = Resources::Load<BattlePieces>("Menu/BattlePass");
    // When the load fails, the last log line becomes the failure message and gives the reason.
    ASSERT_TRUE(pieces) << (log.Lines().empty() ? "" : log.Lines().back().text);
    // Pieces are indexed by level from 0 up to and including kMaxLevel, hence the extra one.
    ASSERT_EQ(pieces->pieces.size(), static_cast<size_t>(PlayerExperience::kMaxLevel + 1));
    int costumes = 0;
    for (const BattlePiece& p : pieces->pieces)
        costumes += p.body != nullptr;
    EXPECT_GT(costumes, 0);
}

// Opens the pass in the menu scene. The network factory returns nullptr and the ads have no
// delays, so a test waits for neither.
class BattlePassScreenTest : public WalletFixture {
protected:
    void SetUp() override {
        WalletFixture::SetUp();
        WalletManager::Initialize(UWorld::playerSaveData->walletData);
        NetworkService::Configure({}, [](const NetworkSettings&) { return nullptr; });
        ads::MobileAds::Configure({.initDelaySeconds = 0, .loadDelaySeconds = 0});
        game::RegisterMenuScene();
    }
    void TearDown() override {
        DesignerCalls::Clear();
        WalletFixture::TearDown();
    }
    // Level and experience are written before the scene loads, so the screen is built from them.
    // The step must come before the click, so that the loaded scene has run a frame.
    BattlePass& Open(int level, int experience) {
        UWorld::playerSaveData->experience.lvl = level;
        UWorld::playerSaveData->experience.battleExperience = experience;
        SceneManager::LoadScene(game::kMenuScene);
        Engine::Step();
        UiDriver::Click("OpenBattlePass");
        return *FindObjectOfType<BattlePass>();
    }
    static bool Shown(GameObject* go) { return go && go->activeInHierarchy(); }
};

TEST_F(BattlePassScreenTest, SlotsMarkersAndTheLevelBars) {
    BattlePass& pass = Open(1, 40);
    EXPECT_EQ(UiDriver::FindWidget<RichText>("ExperienceText")->text(), "40/250");
    EXPECT_FLOAT_EQ(UiDriver::FindWidget<Slider>("Experience")->maxValue(), 250);
    EXPECT_EQ(pass._avertageXpPerLvl, 4000);
    EXPECT_FLOAT_EQ(pass._slider->value(), 4100);
    GameObject* marker = pass.Marker(1);
    ASSERT_TRUE(marker);
    // Child 1 of a marker is shown for a level that is reached: on for level 1, off for level 2.
    EXPECT_TRUE(marker->transform().GetChild(1)->gameObject().activeSelf());
    EXPECT_FALSE(pass.Marker(2)->transform().GetChild(1)->gameObject().activeSelf());
    EXPECT_EQ(pass.Marker(64)->transform().GetChild(2)->gameObject().GetComponent<Text>()->text(), "64");
    // A premium slot shows its lock while the pass is not owned.
    EXPECT_TRUE(pass.Slot(2)->transform().GetChild(3)->gameObject().activeSelf());
    EXPECT_FALSE(pass.Slot(1)->transform().GetChild(3)->gameObject().activeSelf());

    // Markers beyond the pieces are left alone.
    Text* last = pass.Marker(64)->transform().GetChild(2)->gameObject().GetComponent<Text>();
    // The placeholder would be overwritten if UpdateUI touched this marker. With the list cut to
    // 10 pieces, marker 9 is the last one that has a piece.
    last->SetText("-");
    pass._reward.resize(10);
    pass.UpdateUI();
    EXPECT_EQ(last->text(), "-");
    EXPECT_EQ(pass.Marker(9)->transform().GetChild(2)->gameObject().GetComponent<Text>()->text(), "9");
}

TEST_F(BattlePassScreenTest, ClickingAPiecePreviewsItsCostumeUntilTheScreenCloses) {
    BattlePass& pass = Open(8, 0);
    auto& creator = *FindObjectOfType<CharacterCreator>(true);
    // Gives, for each body part, the index of its active object, or -1 when none is active. Empty
    // entries are skipped, and the last active one wins.
    const auto worn = [&] {
        std::vector<int> ids;
        for (const BodyParts& part : creator._bodyParts) {
            int shown = -1;
            for (size_t i = 0; i < part._obj.size(); ++i)
                if (part._obj[i] && part._obj[i]->activeSelf()) shown = static_cast<int>(i);
            ids.push_back(shown);
        }
        return ids;
    };
    // Taken before the first preview, as the look that closing the screen must bring back.
    const std::vector<int> equipped = worn();

    // Level 32's complete costume: all seven of its elements, without the premium pass.
    const auto full = std::dynamic_pointer_cast<const FullCharacter>(pass._reward[32].body);
    ASSERT_TRUE(full);
    // The player is at level 8 without the pass, so piece 32 cannot be selected, but its costume
    // is still previewed.
    pass.OnClickBattlePiece(32, *pass.Slot(32));
    const auto ids = full->BodyComponentToArray();
    EXPECT_EQ(worn(), std::vector<int>(ids.begin(), ids.end()));
    EXPECT_FALSE(Shown(&pass._btnSelect->gameObject())); // premium, not owned
    EXPECT_TRUE(Shown(&pass._btnBuyGold->gameObject()));
    EXPECT_TRUE(Shown(&pass.Slot(32)->transform().GetChild(0)->gameObject()));

    // Level 8's element, reached and accessible once the pass is owned: selecting it equips it.
    UWorld::playerSaveData->experience.isPremium = true;
    // Clicking another slot moves the highlight, child 0, away from slot 32.
    pass.OnClickBattlePiece(8, *pass.Slot(8));
    EXPECT_FALSE(Shown(&pass.Slot(32)->transform().GetChild(0)->gameObject()));
    EXPECT_TRUE(Shown(&pass._btnSelect->gameObject()));
    const BaseBody& body = *pass._reward[8].body;
    UiDriver::Click("Select");
    EXPECT_EQ(UWorld::playerSaveData->custumiseData[static_cast<size_t>(body.bodyType)], body.id);

    // Previews the full costume over the newly equipped element, so that closing has something to
    // undo. The expected look is the first one with that single slot replaced.
    pass.OnClickBattlePiece(32, *pass.Slot(32));
    UiDriver::Click("BackButton"); // the screen closes: the equipped costume again
    std::vector<int> now = equipped;
    now[static_cast<size_t>(body.bodyType)] = body.id;
    EXPECT_EQ(worn(), now);
}

} // namespace

// The menu scene: what every start settles from the last match, the panel stack under the top bar, the
// player name, and the settings panel that stores only when it is closed.
#include "tests/game/menus/MenuFixture.h"

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "game/menus/Debuger.h"
#include "game/menus/SoundController.h"
#include "game/profile/GameSettings.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "game/services/AdsManager.h"

using namespace tumblix;
using namespace menu_test;
using Assets::Scripts::Menu::Menu;

namespace {

class MenuTest : public MenuFixture {
protected:
    void TearDown() override {
        // The chosen settings outlive a test, so the default is put back before the fixture is
        // torn down; otherwise a later test could start with the developer or release settings.
        GameSettings::Use("Game");
        MenuFixture::TearDown();
    }
    // Both lookups are dereferenced unchecked, so the name must be that of an existing object that
    // carries a Menu.
    static Menu& Panel(const std::string& name) { return *UiDriver::Find(name)->GetComponent<Menu>(); }
    static std::string Title() { return UiDriver::FindWidget<RichText>("MenuTitle")->text(); }
};

TEST_F(MenuTest, EveryStartCreditsTheStoredBattlePointsOnce) {
    struct Row {
        int points;
        bool interstitial;
        int level, experience;
    };
    // Above 10 points the exit interstitial is asked for, a win's 350 included.
    const Row rows[] = {{0, false, 0, 0},    {10, false, 0, 10}, {11, true, 0, 11},
                        {100, true, 0, 100}, {200, true, 1, 75}, {350, true, 1, 225}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.points);
        // A new profile for each row makes the expected level and experience count from zero. The
        // ads manager is shared between rows, so its placement is cleared too, or an earlier row's
        // INT_EXIT would still be there.
        UWorld::playerSaveData = std::make_unique<Player>();
        AdsManager::Instance().IntPlacement.clear();
        LogCapture log;
        Visit(r.points);
        EXPECT_EQ(AdsManager::Instance().IntPlacement, r.interstitial ? "INT_EXIT" : "");
        EXPECT_EQ(player().experience.lvl, r.level);
        // The first level takes 125 points and the rest carries over: 200 leaves 75 and 350 leaves
        // 225, both at level 1.
        EXPECT_EQ(player().experience.battleExperience, r.experience);
        // The default of -1 tells a stored 0 from a missing key, so the reset must have been
        // written.
        EXPECT_EQ(Prefs::GetInt("BattlePoint", -1), 0);
        EXPECT_TRUE(log.Contains("Add EXP " + std::to_string(r.points)));
    }
}

// Each visit loads the menu scene again. Handlers left subscribed to OnLevelPassed by earlier
// visits would make one level gain run several times, so both the gold and the number of
// subscribers are checked.
TEST_F(MenuTest, ALevelGainedAfterThreeVisitsGrantsItsPieceOnce) {
    for (int i = 0; i < 3; ++i)
        Visit();
    const int gold = Gold();
    Visit(125); // level 1: its free piece pays 500 gold
    EXPECT_EQ(player().experience.lvl, 1);
    EXPECT_EQ(Gold(), gold + 500);
    EXPECT_EQ(UWorld::OnLevelPassed.size(), 1u);
}

TEST_F(MenuTest, PanelsStackUnderTheTopBar) {
    MenuHandler& menu = Visit();
    // The head is the number of stacked panels: 1 with the root alone, 3 once BattlePass and
    // Settings lie on it.
    EXPECT_EQ(menu.head(), 1);
    EXPECT_TRUE(Shown("Main"));
    EXPECT_FALSE(Shown("BattlePass"));
    EXPECT_FALSE(Shown("Lobby")); // it connects only while it is open
    EXPECT_TRUE(Shown("LevelDisplay"));
    EXPECT_FALSE(Shown("BackButton"));

    UiDriver::Click("OpenBattlePass");
    Panel("Settings").OpenMenu();
    EXPECT_EQ(menu.head(), 3);
    EXPECT_EQ(Title(), "Settings");
    EXPECT_TRUE(Shown("BackButton"));
    EXPECT_FALSE(Shown("LevelDisplay"));

    UiDriver::Click("BackButton");
    EXPECT_TRUE(Shown("BattlePass"));
    EXPECT_FALSE(Shown("Settings"));
    EXPECT_EQ(Title(), "Settings"); // going back keeps the title
    EXPECT_TRUE(Shown("BackButton"));
    UiDriver::Click("BackButton");
    EXPECT_TRUE(Shown("Main"));
    EXPECT_TRUE(Shown("LevelDisplay"));
    EXPECT_FALSE(Shown("BackButton"));

    menu.OnBack(); // the root stays
    EXPECT_EQ(menu.head(), 1);
    EXPECT_TRUE(Shown("Main"));

    Panel("BattlePass").OpenMenu();
    Panel("BattlePass").OpenMenu(); // stacked twice: one back shows it again
    // The stack goes from Main, BattlePass, BattlePass to Main, BattlePass, so the panel uncovered
    // is the one just closed and it has to be shown again.
    menu.OnBack();
    EXPECT_EQ(menu.head(), 2);
    EXPECT_TRUE(Shown("BattlePass"));
}

TEST_F(MenuTest, TheNameIsStoredBoundedAndShownWithoutMarkup) {
    Visit();
    struct Row {
        const char* settings;
        std::string typed, stored;
        int gold, gems;
    };
    // The gold and gems are what each entry adds, not totals. The match is case-sensitive, so the
    // lower-case spelling pays nothing, and the last name is cut to its first 16 characters.
    const Row rows[] = {
        {"Developer", "Vory7358", "Vory7358", 1000, 200},
        {"Developer", "Vory7358", "Vory7358", 1000, 200}, // every time it is entered
        {"Developer", "vory7358", "vory7358", 0, 0},
        {"Game", "Vory7358", "Vory7358", 0, 0}, // the release game has no cheat name
        {"Release", "Vory7358", "Vory7358", 0, 0},
        {"Developer", "A very long player name indeed", "A very long play", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed + " with " + r.settings);
        GameSettings::Use(r.settings);
        const int gold = Gold(), gems = Gems();
        // Emptied without a notification, so that each row types into a blank field and the
        // clearing itself doesn't count as an edit.
        UiDriver::Find("NameField")->GetComponent<InputField>()->SetTextWithoutNotify("");
        UiDriver::Type("NameField", r.typed);
        UiDriver::EndEdit("NameField");
        EXPECT_EQ(player().name, r.stored);
        EXPECT_EQ(Gold(), gold + r.gold);
        EXPECT_EQ(Gems(), gems + r.gems);
        // Read back from the file, since the profile in memory would hold the name even if ending
        // the edit had saved nothing.
        const auto saved = SaveUtility::MSave::LoadData(Player(), "playerData");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, r.stored);
    }
    GameSettings::Use("Release");
    UWorld::playerSaveData->name = "";
    const int gold = Gold();
    FindObjectOfType<MenuHandler>()->ChangeName(""); // an empty setting never matches
    EXPECT_EQ(Gold(), gold);

    // Set directly on the profile, past the input field. The label swaps the angle brackets for
    // the look-alikes U+2039 and U+203A, so the tags stay in the parsed text as plain characters
    // instead of turning the name bold.
    player().name = "<b>Bo</b>";
    Visit();
    auto* label = UiDriver::FindWidget<RichText>("PlayerName");
    EXPECT_EQ(label->GetParsedText(), "\u2039b\u203ABo\u2039/b\u203A");
}

TEST_F(MenuTest, SettingsApplyAtOnceAndAreStoredOnlyWhenTheCloseButtonIsPressed) {
    // The first value is the music volume and the second the effects volume; they are set before
    // the visit so that the panel opens with them.
    player().setting = {0.3f, 0.9f};
    player().setting.vibration = true;
    Visit();
    UiDriver::Click("OpenSettings");
    Engine::Step();
    EXPECT_FLOAT_EQ(UiDriver::FindWidget<Slider>("Music")->value(), 0.3f);
    EXPECT_FLOAT_EQ(UiDriver::FindWidget<Slider>("Effects")->value(), 0.9f);
    auto& settings = *FindObjectOfType<SoundController>();
    EXPECT_TRUE(UiDriver::FindWidget<Toggle>("Vibration")->isOn());
    // Gives the handle time to come to rest, as its position is compared within a thousandth.
    Engine::StepSeconds(1);
    auto* handle = UiDriver::Find("Handle")->GetComponent<RectTransform>();
    EXPECT_NEAR(handle->anchoredPosition().x, 35, 1e-3); // the on side: the negated off position

    // Changes go to the controller's own setting at once, while the profile keeps 0.9 until Close
    // copies and saves them.
    UiDriver::FindWidget<Slider>("Effects")->SetValue(0.5f);
    UiDriver::Click("Vibration"); // off
    EXPECT_FLOAT_EQ(settings.setting.UISound, 0.5f);
    EXPECT_FALSE(settings.setting.vibration);
    EXPECT_FLOAT_EQ(player().setting.UISound, 0.9f); // not stored yet
    UiDriver::Click("Close");
    EXPECT_FALSE(Shown("Settings"));
    EXPECT_TRUE(Shown("Main"));
    auto saved = SaveUtility::MSave::LoadData(Player(), "playerData");
    ASSERT_TRUE(saved);
    EXPECT_FLOAT_EQ(saved->setting.UISound, 0.5f);
    EXPECT_FALSE(saved->setting.vibration);

    // Left by the back button: applied, but not stored.
    UiDriver::Click("OpenSettings");
    UiDriver::FindWidget<Slider>("Music")->SetValue(0.1f);
    UiDriver::Click("BackButton");
    // The slider was moved to 0.1, yet the profile still has the 0.3 it started with.
    EXPECT_FLOAT_EQ(player().setting.MusicSound, 0.3f);
}

TEST_F(MenuTest, TheSettingsBadgeFollowsTheRatingAndTheSocialLinkOpensOnlyOverHttps) {
    Visit();
    UiDriver::Click("OpenSettings");
    EXPECT_TRUE(Shown("FreeGems"));
    UiDriver::Click("FreeGems"); // it offers the rating
    EXPECT_TRUE(Shown("RateUs"));
    // The rating panel is hidden directly, without giving a rating, so the preference set below is
    // what removes the badge.
    UiDriver::Find("RateUs")->SetActive(false);
    UiDriver::Click("BackButton");
    Prefs::SetInt("RateUs", 3);
    UiDriver::Click("OpenSettings");
    EXPECT_FALSE(Shown("FreeGems"));

    auto& settings = *FindObjectOfType<SoundController>();
    UiDriver::Click("Social");
    ASSERT_EQ(Application::OpenedURLs().size(), 1u);
    EXPECT_EQ(Application::OpenedURLs()[0], GameSettings::Current().socialLink);
    // Plain http, an https link with a space in it and a file link are each refused: the count
    // stays at the one link opened above.
    for (const char* link : {"http://example.com/page", "https://x.com/a b", "file:///etc/passwd"}) {
        settings.socialLink = link;
        LogCapture log;
        settings.OpenInstagram();
        EXPECT_EQ(Application::OpenedURLs().size(), 1u) << link;
    }

    auto& info = *FindObjectOfType<Infower>();
    info.OnTriggerInfo();
    EXPECT_TRUE(Shown("Info"));
    info.OnTriggerInfo();
    EXPECT_FALSE(Shown("Info"));
    info.OnTriggerInfo();
    // The third trigger has opened the panel again, so disabling the component must be what closes
    // it.
    info.SetEnabled(false);
    EXPECT_FALSE(info.InfoPanel->activeSelf());
}

} // namespace

namespace {

TEST_F(MenuTest, DeveloperOverlaysReportAndRestart) {
    // The fixture registers the menu scene only, so the restart at the end needs a minimal boot
    // scene to load.
    SceneManager::Register("Boot", game::kBootSceneIndex, [](Scene& s) { s.CreateObject("boot"); });
    // The release game has none of them.
    Visit();
    EXPECT_FALSE(FindObjectOfType<Debuger>(true));
    EXPECT_FALSE(UiDriver::Find("DeveloperOverlay"));
    EXPECT_FALSE(UiDriver::Find("DebugXP"));

    // Chosen before the visit, because the overlays are made, or left out, when the scene is
    // built.
    GameSettings::Use("Developer");
    Visit();
    EXPECT_TRUE(UiDriver::Find("DebugXP"));
    EXPECT_FALSE(FindObjectOfType<Debuger>(true)->Debug());
    // The flag makes no difference to the result: Debug() returns false before and after it is
    // set.
    FindObjectOfType<Debuger>(true)->debug = true;
    EXPECT_FALSE(FindObjectOfType<Debuger>(true)->Debug());

    UiDriver::Find("DeveloperOverlay")->SetActive(true);
    Engine::Step();
    const std::string report = UiDriver::FindWidget<Text>("Report")->text();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // The text that follows is left open, and the font size is looked for separately.
    EXPECT_EQ(report.rfind("Scale : (1.00, 1.00, 1.00)\n Text : ", 0), 0u) << report;
    EXPECT_NE(report.find("\n FontSize : 36"), std::string::npos) << report;

    // The key stays down for a whole frame so that the frame's input check sees it; the active
    // scene is read one frame after the release.
    InputSource::PressKey(KeyCode::F1);
    Engine::Step();
    InputSource::ReleaseKey(KeyCode::F1);
    Engine::Step();
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), game::kBootSceneIndex);
}

} // namespace

// The daily chest: its three states and what a click does in each, the countdown on the manual clocks, the
// blank countdown when the opening time is unknown, and the designer data check.
#include "game/progression/DailyMission.h"

#include "engine/core/Files.h"
#include "engine/core/WallClock.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/progression/MetaFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace meta_test;
using Assets::RewardSystem::PopUpRewards;

namespace {

// Checks the daily chest widget together with its popup, using clocks that move only when the test
// moves them. Widget writes the points and the opened flag into the player record first and then
// builds popup and chest, so the widget starts from that state; a click either grants a Rare chest
// and saves, or opens the popup with the reason. Table tests call Fresh before each row, because
// the daily data, the clocks and the earlier objects would otherwise carry over.
class DailyMissionTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        ExactTime();
    }
    // Game time from 0 in quarter-second steps, so that a countdown second ends on a frame.
    void ExactTime() {
        Engine::SetClock(std::make_shared<ManualClock>());
        WallClock::SetManual(638'000'000'000'000'000);
    }
    void TearDown() override {
        Resources::SetRoot({});
        MetaFixture::TearDown();
    }
    // Writes the daily data into a temporary root. It has to run before the widget is built and,
    // in a table, after Fresh, which resets the root and drops the data held from the row before.
    void UseDailyData(int cooldown, int need) {
        std::filesystem::create_directories(root / "_DataStorage");
        ASSERT_TRUE(WriteFileAtomic(root / "_DataStorage/DailyData.json",
                                    "{\"chestCooldown\": " + std::to_string(cooldown) +
                                        ", \"needChestPoint\": " + std::to_string(need) + "}"));
        Resources::SetRoot(root.Path());
    }
    DailyMission& Widget(int points, bool opened) {
        player().rewards.dailyChestPoint = points;
        player().rewards.isOpened = opened;
        GameObject& popupObject = GameObject::Create("PopUp");
        auto& popup = popupObject.AddComponent<PopUpRewards>();
        popup._insufficientPoint = &popupObject.CreateChild("Insufficient");
        popup._notAvailable = &popupObject.CreateChild("NotAvailable");
        popup._timetText = &popupObject.CreateChild("Timer").AddComponent<RichText>();
        popupObject.SetActive(false);
        GameObject& chest = GameObject::Create("DailyChest");
        // Remembers both objects so that Fresh can remove them before the next row.
        made = {&popupObject, &chest};
        chest.SetActive(false);
        chest.AddComponent<Animator>().AddParameter("isGet", AnimatorControllerParameterType::Trigger);
        auto& w = chest.AddComponent<DailyMission>();
        // Rare is slot 1, which is why the tests look for the opened chest in allChest[1].
        w._chestRarity = ERarityType::Rare;
        w._infoPopUP = &popup;
        w._aviableChest = &chest.CreateChild("Ready");
        w._slider = &chest.CreateChild("Slider").AddComponent<Slider>();
        w._currentpoint = &chest.CreateChild("Points").AddComponent<RichText>();
        chest.SetActive(true);
        Engine::Step(0.25); // steps of a quarter second keep every time exact
        return w;
    }
    // A new widget and a new day for the next row of a table.
    void Fresh() {
        // Destroyed at once and not at the next step, so an old widget never shares a frame with
        // the new one.
        for (GameObject* g : made)
            DestroyImmediate(g);
        made.clear();
        player().allChest = {0, 0, 0};
        Resources::SetRoot({});
        // Without this the instance already loaded would keep the previous row's cooldown and
        // need.
        DailyData::Forget();
        ExactTime();
    }
    static PopUpRewards& Popup(DailyMission& w) { return *w._infoPopUP; }
    static std::string Timer(DailyMission& w) { return w._infoPopUP->_timetText->text(); }
    test::TempFolder root;
    std::vector<GameObject*> made;
};

TEST_F(DailyMissionTest, EachStateShowsAndClicksAsItShould) {
    struct Row {
        int points;
        bool opened;
        const char* text;
        bool ready;
        bool opens;
    };
    // The shown points stop at the need, so 120 reads "100 / 100" and fills the slider to 1, while
    // 30 gives 0.3. The last row has enough points but was opened already, so it is not ready.
    const Row rows[] = {
        {120, false, "100 / 100", true, true},
        {30, false, "30 / 100", false, false},
        {100, true, "100 / 100", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.points);
        Fresh();
        DailyMission& w = Widget(r.points, r.opened);
        EXPECT_EQ(w._currentpoint->text(), r.text);
        EXPECT_EQ(w._aviableChest->activeSelf(), r.ready);
        EXPECT_FLOAT_EQ(w._slider->value(), std::min(1.0f, r.points / 100.0f));
        // Building the widget may have saved; from here Saved answers for the click alone.
        ForgetSaves();
        w._interactBtn->onClick.Invoke();
        EXPECT_EQ(player().allChest[1], r.opens ? 1 : 0);
        EXPECT_EQ(Saved(), r.opens);
        EXPECT_EQ(Popup(w).gameObject().activeSelf(), !r.opens);
        if (r.opens) {
            EXPECT_TRUE(Stored().rewards.isOpened);
            EXPECT_EQ(Stored().rewards.dailyChestPoint, 120) << "the points are not spent";
            // The ready mark goes out on the next frame, not within the click.
            Engine::Step();
            EXPECT_FALSE(w._aviableChest->activeSelf());
            w._interactBtn->onClick.Invoke();
            EXPECT_TRUE(Popup(w)._notAvailable->activeSelf()) << "a second click the same day";
        } else {
            // The opened flag picks the message: 100 points with the chest already opened shows
            // "not available", not "insufficient".
            EXPECT_EQ(Popup(w)._insufficientPoint->activeSelf(), !r.opened);
            EXPECT_EQ(Popup(w)._notAvailable->activeSelf(), r.opened);
        }
    }
}

TEST_F(DailyMissionTest, TheCountdownRunsFromTheOpeningOnTheLocalClock) {
    struct Row {
        int cooldownHours;
        double openedSecondsAgo; // when the popup is clicked
        const char* first;       // a second later
        const char* second;      // another second later
    };
    // After 9 seconds and one more, 30 hours leave 29:59:50; whole days are dropped, so the hours
    // read 5. With no cooldown, 2 seconds and one more give -3.
    const Row rows[] = {
        {2, 0, "1h :59 m:59s", "1h :59 m:58s"},
        {30, 9, "5h :59 m:50s", "5h :59 m:49s"},
        {0, 2, "0h :0 m:-3s", "0h :0 m:-4s"}, // past the cooldown: the numbers turn negative
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cooldownHours);
        Fresh();
        UseDailyData(r.cooldownHours, 100);
        DailyMission& w = Widget(100, false);
        // The first click opens the chest and fixes the time the countdown runs from; the second
        // one below opens the popup.
        w._interactBtn->onClick.Invoke();
        ASSERT_EQ(player().allChest[1], 1);
        // Moves the wall clock without running a frame, so the time passes before the popup is
        // clicked.
        WallClock::Advance(r.openedSecondsAgo);
        w._interactBtn->onClick.Invoke();
        EXPECT_EQ(Timer(w), "") << "nothing before the first second";
        // Four frames of a quarter second, so the first countdown second ends exactly on a frame.
        Engine::StepSeconds(1.0, 0.25);
        EXPECT_EQ(Timer(w), r.first);
        Engine::StepSeconds(1.0, 0.25);
        EXPECT_EQ(Timer(w), r.second);

        w.ClosePopUp();
        EXPECT_FALSE(Popup(w).gameObject().activeSelf());
        // Two more seconds would have changed the text if the countdown were still running.
        Engine::StepSeconds(2.0, 0.25);
        EXPECT_EQ(Timer(w), r.second) << "closing stops the countdown";
    }
}

TEST_F(DailyMissionTest, AnOpeningBeforeThisWidgetLeavesTheCountdownBlank) {
    // The record says opened, but this widget did not do the opening and has no time to count
    // from. The popup still gives its reason, with the timer left empty.
    DailyMission& w = Widget(100, true);
    w._interactBtn->onClick.Invoke();
    Engine::StepSeconds(3.0, 0.25);
    EXPECT_EQ(Timer(w), "");
    EXPECT_TRUE(Popup(w)._notAvailable->activeSelf());
}

TEST_F(DailyMissionTest, DisablingClosesThePopupAndSaves) {
    DailyMission& w = Widget(10, false);
    w._interactBtn->onClick.Invoke();
    ASSERT_TRUE(Popup(w).gameObject().activeSelf());
    // Called after the click, so the save checked below comes from disabling the widget.
    ForgetSaves();
    w.gameObject().SetActive(false);
    EXPECT_FALSE(Popup(w).gameObject().activeSelf());
    EXPECT_TRUE(Saved());
}

TEST_F(DailyMissionTest, TheNeedMustBeAboveZero) {
    // The cooldown of 24 is valid, so the need of 0 is the only reason to refuse the data. The
    // slider shows points as a share of the need, which has no meaning at zero.
    UseDailyData(24, 0);
    LogCapture log;
    EXPECT_FALSE(DailyData::Instance());
    EXPECT_TRUE(log.Contains("needChestPoint"));
}

} // namespace

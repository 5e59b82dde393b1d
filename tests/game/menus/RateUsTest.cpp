// The rate-us dialog: when it opens, what Yes pays and records (once a star is chosen, the first rating
// only), No, and the store review flow by platform and by what the review request gave.
#include "tests/game/menus/MenuFixture.h"

#include "engine/core/Application.h"
#include "engine/ui/Graphic.h"
#include "game/menus/RateUsMenu.h"
#include "sdk/review/Review.h"

using namespace tumblix;
using namespace menu_test;
using tumblix::review::ReviewCall;
using tumblix::review::ReviewManager;

namespace {

// The fixture plays a player meeting the dialog. Preferences decide whether it opens, Rate clicks
// through it, and the outcome is read from the preferences, the gem count, the analytics events
// and the calls recorded by ReviewManager.
class RateUsTest : public MenuFixture {
protected:
    // Android is the platform on which a review launch is expected, so it is the default here. The
    // platform table overrides it row by row.
    void SetUp() override {
        MenuFixture::SetUp();
        Application::SetPlatform(RuntimePlatform::Android);
    }
    // A menu start after a won match.
    RateUsMenu& AfterAWin() {
        // The flag has to be set before the visit, because the menu decides while starting whether
        // to open the dialog.
        Prefs::SetInt("ShowRateUS", 1);
        Visit();
        Engine::StepFrames(2); // the review request completes
        return *FindObjectOfType<RateUsMenu>(true);
    }
    // The star comes first because Yes without a chosen star does nothing. Stars are numbered from
    // 1 to 5.
    void Rate(int stars) {
        UiDriver::Click("Star" + std::to_string(stars));
        UiDriver::Click("Yes");
    }
    static int Launches() {
        // The recorded calls cover more than launches and add up until ReviewManager::Clear, so a
        // test that loops must clear them between rounds.
        const auto& calls = ReviewManager::Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), ReviewCall::Launch));
    }
    // Gives five entries from Star1 to Star5, 1 for a full icon and 0 otherwise. A stored rating
    // of 5 reads as {1, 1, 1, 1, 1}.
    static std::vector<int> LitStars() {
        std::vector<int> lit;
        for (int k = 1; k <= 5; ++k)
            lit.push_back(UiDriver::FindWidget<Image>("Star" + std::to_string(k))->sprite() ==
                          "Icons/StarFull");
        return lit;
    }
};

TEST_F(RateUsTest, ItOpensUnlessThePlayerDeclinedAndRated) {
    struct Row {
        int rateNo, rateUs;
        bool shown;
        std::vector<int> lit;
    };
    // A refusal alone or a rating alone still lets the dialog open. The {1, 4} row, with both
    // stored, is the one that keeps it closed.
    const Row rows[] = {{0, 0, true, {0, 0, 0, 0, 0}},
                        {1, 0, true, {0, 0, 0, 0, 0}},
                        {1, 4, false, {}},
                        {0, 5, true, {1, 1, 1, 1, 1}}};
    Visit(); // not after a win: the menu does not open it
    EXPECT_FALSE(Shown("RateUs"));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.rateNo) + "/" + std::to_string(r.rateUs));
        Prefs::SetInt("RateNo", r.rateNo);
        Prefs::SetInt("RateUs", r.rateUs);
        Visit();
        // StartRateUs is called directly, so the two stored values decide the result and not the
        // flag for a won match.
        FindObjectOfType<RateUsMenu>(true)->StartRateUs();
        EXPECT_EQ(Shown("RateUs"), r.shown);
        if (r.shown) {
            EXPECT_EQ(LitStars(), r.lit);
        }
    }
}

TEST_F(RateUsTest, YesPaysTheFirstRatingOnceAStarIsChosen) {
    RateUsMenu& rate = AfterAWin();
    ASSERT_TRUE(Shown("RateUs"));
    EXPECT_TRUE(rate.HasReviewInfo());
    const int gems = Gems();

    UiDriver::Click("Yes"); // no star yet: nothing is paid or recorded
    // A full second is longer than the closing delay measured below, so a dialog still open here
    // was never told to close.
    Engine::StepSeconds(1);
    EXPECT_EQ(Gems(), gems);
    EXPECT_EQ(Prefs::GetInt("RateUs"), 0);
    EXPECT_TRUE(Shown("RateUs"));

    Rate(5);
    EXPECT_EQ(Prefs::GetInt("RateUs"), 5);
    // The wallet gains 20 gems while the resource event reports an amount of 5, so the two numbers
    // are checked separately.
    EXPECT_EQ(Gems(), gems + 20);
    const auto resources = Analytics::Events("resource");
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0]["amount"], 5);
    EXPECT_EQ(resources[0]["itemId"], "RateUS");
    const auto design = Analytics::Events("design");
    ASSERT_EQ(design.size(), 1u);
    EXPECT_EQ(design[0]["eventId"], "RateUs");
    EXPECT_EQ(design[0]["value"], 5);
    // The two steps bracket the closing delay: still open after 0.4 seconds, closed by 0.6.
    Engine::StepSeconds(0.4);
    EXPECT_TRUE(Shown("RateUs"));
    Engine::StepSeconds(0.2);
    EXPECT_FALSE(Shown("RateUs"));
    EXPECT_EQ(Launches(), 1);

    // Rated already: a second Yes records the new count and pays nothing.
    rate.StartRateUs();
    Engine::StepFrames(2);
    Rate(4);
    EXPECT_EQ(Prefs::GetInt("RateUs"), 4);
    EXPECT_EQ(Gems(), gems + 20);
    EXPECT_EQ(Analytics::Events("resource").size(), 1u);
    // The design event is sent for both ratings, while the resource event stays at one because it
    // goes with the payment.
    EXPECT_EQ(Analytics::Events("design").size(), 2u);

    Visit(); // rated: the menu no longer opens it
    EXPECT_FALSE(Shown("RateUs"));
}

TEST_F(RateUsTest, NoRecordsTheRefusalAndTheDialogComesBackAtTheNextStart) {
    AfterAWin();
    const int gems = Gems();
    UiDriver::Click("No");
    EXPECT_EQ(Prefs::GetInt("RateNo"), 1);
    Engine::StepSeconds(0.6);
    EXPECT_FALSE(Shown("RateUs"));
    EXPECT_EQ(Gems(), gems);
    EXPECT_TRUE(Analytics::Events("resource").empty());
    // The state is now a refusal without a rating, the same as the {1, 0} row of the opening
    // table, so the dialog returns.
    AfterAWin();
    EXPECT_TRUE(Shown("RateUs"));
}

TEST_F(RateUsTest, TheReviewFlowOpensForFourOrFiveStarsOnAndroidWithReviewInformation) {
    struct Row {
        RuntimePlatform platform;
        bool requestFails;
        int stars;
        int launches;
        bool errorEvent;
    };
    // The first row meets every condition and launches once. The next three change the stars or
    // the platform and expect neither a launch nor an error. The last has Android and five stars
    // but no review information, which gives an error event in place of a launch.
    const Row rows[] = {{RuntimePlatform::Android, false, 4, 1, false},
                        {RuntimePlatform::Android, false, 3, 0, false},
                        {RuntimePlatform::LinuxPlayer, false, 5, 0, false},
                        {RuntimePlatform::IPhonePlayer, false, 5, 0, false},
                        {RuntimePlatform::Android, true, 5, 0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(ToString(r.platform)) + " " + std::to_string(r.stars));
        // Everything a previous row left behind is dropped first, since a stored rating or an old
        // event would change this row's result. The review setup and the platform must be in place
        // before AfterAWin, because the review request runs during that menu start.
        Prefs::DeleteAll();
        Analytics::Reset();
        Analytics::Initialize();
        ReviewManager::Clear();
        ReviewManager::Configure({.requestFails = r.requestFails});
        Application::SetPlatform(r.platform);
        AfterAWin();
        Rate(r.stars);
        Engine::StepSeconds(0.6);
        EXPECT_EQ(Launches(), r.launches);
        EXPECT_EQ(Analytics::Events("error").size(), r.errorEvent ? 1u : 0u);
    }
    // Here the request succeeds and the launch fails. The platform is still Android from the last
    // row.
    ReviewManager::Configure({.launchFails = true});
    Prefs::DeleteAll();
    AfterAWin();
    Rate(5);
    Engine::StepSeconds(0.6);
    const auto errors = Analytics::Events("error");
    ASSERT_FALSE(errors.empty());
    // The events were not reset after the table, so the newest one is read and not the first.
    EXPECT_EQ(errors.back()["message"], "[RateUS] error request");
}

} // namespace

// The spin wheel: the weighted pick, the drawn layout, where a spin stops and how often it ticks, the spin
// screen's spending (free spin, points, the ad offer, nothing while spinning) and the coin rewards.
#include "game/progression/SpinWheel.h"
#include "game/progression/Chest.h"
#include "game/progression/RewardFunction.h"
#include "game/progression/SpinHandler.h"

#include "engine/core/Files.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "game/wallet/MoneyManager.h"
#include "tests/engine/core/TempFolder.h"
#include "tests/game/progression/MetaFixture.h"

#include <gtest/gtest.h>

using namespace tumblix;
using namespace meta_test;

namespace {

// Builds pieces that differ only in chance and label. The labels P0, P1 and so on follow the list
// order, which lets the layout test tell which piece was drawn at which position.
std::vector<WheelPiece> Pieces(std::vector<float> chances) {
    std::vector<WheelPiece> pieces;
    for (float c : chances) {
        WheelPiece p;
        p.Chance = c;
        p.Label = "P" + std::to_string(pieces.size());
        pieces.push_back(std::move(p));
    }
    return pieces;
}

class SpinWheelTest : public MetaFixture {
protected:
    void SetUp() override {
        MetaFixture::SetUp();
        // The child order matters: the layout test finds the content as child 0 of a piece and the
        // label as child 1 of the content.
        Templates::Register("Test/Piece", [](GameObject& root) {
            root.AddComponent<RectTransform>();
            GameObject& content = root.CreateChild("Content");
            content.AddComponent<RectTransform>();
            content.CreateChild("Icon").AddComponent<Image>();
            content.CreateChild("Label").AddComponent<Text>();
            content.CreateChild("Amount").AddComponent<Text>();
        });
        Templates::Register("Test/Line", [](GameObject& root) { root.AddComponent<RectTransform>(); });
    }
    void TearDown() override {
        DesignerCalls::Clear();
        Resources::SetRoot({});
        MetaFixture::TearDown();
    }
    // Assembles a complete wheel under an inactive root and then activates it. Each call makes a
    // new wheel, and earlier ones stay in the scene, so a test can hold several at once.
    SpinWheel& Wheel(std::vector<WheelPiece> pieces, Ease ease = Ease::Linear) {
        GameObject& root = GameObject::Create("Wheel");
        root.SetActive(false);
        root.transform().SetPosition({300, 200, 0});
        auto& wheel = root.AddComponent<SpinWheel>();
        GameObject& disc = root.CreateChild("Circle");
        wheel.wheelCircle = &disc;
        wheel.wheelPiecesParent = &disc.CreateChild("Pieces");
        wheel.linesParent = &disc.CreateChild("Lines");
        wheel.wheelPiecePrefab = "Test/Piece";
        wheel.linePrefab = "Test/Line";
        wheel.audioSource = &root.AddComponent<AudioSource>();
        wheel.tickAudioClip = MakeAudioClip("tick", 0.05f);
        wheel._ease = ease;
        wheel.wheelPieces = std::move(pieces);
        // A fixed seed makes the sequence of won pieces the same in each run.
        wheel.rand = SystemRandom(11);
        // The pieces, parents and template names must be set by now: the wheel computes its
        // weights and draws its layout from them as it comes up, with no further call from the
        // test.
        root.SetActive(true);
        Engine::Step();
        return wheel;
    }
    // The angle is read back from a rotation and so carries no count of full turns. Callers
    // compare it through DeltaAngle, which takes the short way round.
    static float DiscAngle(SpinWheel& w) { return EulerAngles(w.wheelCircle->transform().rotation()).z; }
};

TEST_F(SpinWheelTest, PicksFollowTheChancesAndNeverAPieceOfNone) {
    SpinWheel& equal = Wheel(Pieces(std::vector<float>(8, 100)));
    std::vector<int> won(8);
    // With 100,000 draws the share of a piece strays from 1/8 by about 0.001 (one standard
    // deviation), so the tolerance of 0.01 leaves a wide margin.
    const int draws = 100'000;
    for (int i = 0; i < draws; ++i)
        ++won.at(equal.GetRandomPieceIndex());
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(won[k] / double(draws), 1.0 / 8, 0.01) << "piece " << k;

    // Piece 0 has no chance and is left out of the index list, which keeps {1, 2}. In 20,000 picks
    // it must not come up once, while both others must.
    SpinWheel& skewed = Wheel(Pieces({0, 50, 50}));
    EXPECT_EQ(skewed.nonZeroChancesIndices, (std::vector<int>{1, 2}));
    std::vector<int> landed(3);
    for (int i = 0; i < 20'000; ++i)
        ++landed.at(skewed.PickPiece());
    EXPECT_EQ(landed[0], 0);
    EXPECT_GT(landed[1], 0);
    EXPECT_GT(landed[2], 0);

    // The capture has to exist before the wheel, because the complaint is logged during the
    // wheel's own setup. A wheel without any chance still returns an index, 0, so callers get a
    // valid piece.
    LogCapture log;
    SpinWheel& none = Wheel(Pieces({0, 0}));
    EXPECT_TRUE(log.Contains("You can't set all pieces chance to zero"));
    EXPECT_EQ(none.PickPiece(), 0);
}

TEST_F(SpinWheelTest, PiecesAndLinesAreDrawnAroundTheCentre) {
    struct Row {
        int pieces;
        float angle;
        Vector2 size;
    };
    // The angle is a whole number of degrees: 360 / 7 is 51.4 and becomes 51. The content size
    // falls evenly from 2 pieces to 12, so 7 pieces, halfway between, get the mean of both ends:
    // (144 + 81) / 2 = 112.5 and (213 + 146) / 2 = 179.5.
    for (const Row& r : {Row{2, 180, {144, 213}}, Row{7, 51, {112.5f, 179.5f}}, Row{12, 30, {81, 146}}}) {
        SCOPED_TRACE(r.pieces);
        SpinWheel& wheel = Wheel(Pieces(std::vector<float>(r.pieces, 100)));
        EXPECT_EQ(wheel.pieceAngle, r.angle);
        // Half the piece angle less a quarter of that half, hence 0.5 * 0.75 = 0.375. For 8 pieces
        // of 45 degrees this is 16.875, the limit the spin test uses for how far from the middle
        // of a piece a spin may stop.
        EXPECT_EQ(wheel.halfPieceAngleWithPaddings, r.angle * 0.375f);
        const Transform& pieces = wheel.wheelPiecesParent->transform();
        const Transform& lines = wheel.linesParent->transform();
        ASSERT_EQ(pieces.childCount(), r.pieces);
        ASSERT_EQ(lines.childCount(), r.pieces);
        for (int i = 0; i < r.pieces; ++i) {
            Transform* content = pieces.GetChild(i)->GetChild(0);
            EXPECT_EQ(content->gameObject().GetComponent<RectTransform>()->sizeDelta(), r.size);
            EXPECT_EQ(content->GetChild(1)->gameObject().GetComponent<Text>()->text(),
                      "P" + std::to_string(i));
            // Clockwise turns read as z angles counted back from 360.
            EXPECT_NEAR(Mathf::DeltaAngle(EulerAngles(content->rotation()).z, -r.angle * i), 0, 1e-3);
            const float line = r.angle * i + r.angle / 2;
            EXPECT_NEAR(Mathf::DeltaAngle(EulerAngles(lines.GetChild(i)->rotation()).z, -line), 0, 1e-3);
        }
        if (r.pieces == 7) {
            // The last line stands at 331.5 degrees, piece 0 begins at 334.5: 3 degrees belong to no piece.
            EXPECT_NEAR(360 - EulerAngles(lines.GetChild(6)->rotation()).z, 331.5f, 1e-3);
        }
    }
}

TEST_F(SpinWheelTest, ASpinStopsOnThePickedPieceAndTicksOncePerPiece) {
    SpinWheel& wheel = Wheel(Pieces(std::vector<float>(8, 100)), Ease::OutQuart);
    wheel.spinDuration = 1;
    // Twelve spins in a row on one wheel, so the stop is also checked from discs already turned by
    // earlier spins.
    for (int spin = 0; spin < 12; ++spin) {
        SCOPED_TRACE(spin);
        std::optional<int> won;
        // Registered again for each spin, because the wheel drops its handlers when a spin ends.
        wheel.OnSpinEnd([&](const WheelPiece& p) { won = p.Index; });
        wheel.Spin();
        ASSERT_TRUE(wheel.IsSpinning());
        // With a duration of one second, 0.95 s must not yet report a piece, and 0.1 s more must.
        Engine::StepSeconds(0.95);
        EXPECT_FALSE(won) << "the spin lasts its whole duration";
        Engine::StepSeconds(0.1);
        ASSERT_TRUE(won);
        EXPECT_FALSE(wheel.IsSpinning());
        // The picked piece, drawn turned by its index, stops where piece 0 is drawn.
        EXPECT_LE(std::abs(Mathf::DeltaAngle(DiscAngle(wheel), 45.0f * *won)), 16.875f + 1e-3f);
        EXPECT_FALSE(wheel.onSpinEndEvent) << "handlers last one spin";
    }

    // The tick counter samples once a frame: at a fine frame rate it ticks once per piece passing.
    wheel.spinDuration = 3;
    // A linear ease keeps the speed constant. At 480 frames a second, the least turn accepted
    // below, 1800 degrees in 3 s, is 1.25 degrees a frame, so no piece can pass unsampled between
    // two frames.
    wheel._ease = Ease::Linear;
    // The twelve spins above have already ticked, so only the ticks from here on are counted.
    const int ticks = wheel.audioSource->oneShotCount();
    wheel.Spin();
    double turned = 0;
    for (int frame = 0; frame < 3.05 * 480; ++frame) {
        const float before = DiscAngle(wheel);
        Engine::Step(1.0 / 480);
        // The disc angle starts over at each full turn. Adding the small difference of each frame
        // recovers the whole distance, which works as long as one frame turns the disc by less
        // than 180 degrees.
        turned += std::abs(Mathf::DeltaAngle(before, DiscAngle(wheel)));
    }
    ASSERT_FALSE(wheel.IsSpinning());
    EXPECT_GT(turned, 720 * 3 - 360);
    // One tick is due every 45 degrees. A turn of 1800 degrees makes 40 pieces, and the tolerance
    // then allows 4 ticks either way.
    const double pieces = turned / 45;
    EXPECT_NEAR(wheel.audioSource->oneShotCount() - ticks, pieces, pieces * 0.1);
}

class SpinHandlerTest : public SpinWheelTest {
protected:
    // Builds the spin screen under an inactive object, since the handler reads its widgets, the
    // wheel and the profile when it comes up. Tests must therefore set the free spin and the
    // points before calling this if the first display matters. The wheel spins for 1 s, so a wait
    // of 1.1 s sees a spin end.
    SpinHandler& Screen() {
        GameObject& screen = GameObject::Create("Spin");
        screen.SetActive(false);
        auto& money = GameObject::Create("Money").AddComponent<MoneyManager>();
        money._maxCoin = 0; // no pool: each coin is credited at once
        auto& h = screen.AddComponent<SpinHandler>();
        h._spinWheel = &Wheel(Pieces({100, 100}));
        h._spinWheel->spinDuration = 1;
        h._moneyManager = &money;
        h._pointCount = &screen.CreateChild("Points").AddComponent<RichText>();
        h._freeSpin = &screen.CreateChild("Ad").AddComponent<Button>();
        h._btnSpin = &screen.CreateChild("SpinButton").AddComponent<Button>();
        h._btnSpinText = &screen.CreateChild("SpinText").AddComponent<RichText>();
        h._target = &screen.CreateChild("Target");
        screen.SetActive(true);
        Engine::Step();
        return h;
    }
    void Press(SpinHandler& h) { h._btnSpin->onClick.Invoke(); }
};

TEST_F(SpinHandlerTest, TheFreeSpinFirstThenPointsAndNothingWhileSpinning) {
    player().rewards = {.isFreeSpin = true, .isFreePoint = true};
    player().spinPoint = 2;
    SpinHandler& h = Screen();
    EXPECT_EQ(h._btnSpinText->text(), "Daily Spin");
    EXPECT_TRUE(h._btnSpin->interactable());
    EXPECT_FALSE(h._freeSpin->gameObject().activeSelf()) << "the ad offer waits for the free spin";

    // The free spin pays for this press: the flag is used up and both points remain.
    Press(h);
    EXPECT_FALSE(player().rewards.isFreeSpin);
    EXPECT_EQ(player().spinPoint, 2);
    EXPECT_EQ(h._btnSpinText->text(), "Spinning");
    EXPECT_FALSE(h._btnSpin->interactable());
    h.OnClickSpin(); // however it is reached, a spin under way spends nothing
    EXPECT_EQ(player().spinPoint, 2);

    Engine::StepSeconds(1.1);
    EXPECT_EQ(h._btnSpinText->text(), "Spin");
    EXPECT_TRUE(h._btnSpin->interactable());
    EXPECT_TRUE(h._freeSpin->gameObject().activeSelf());

    // Two more presses take the points from 2 to 0, one for each spin.
    Press(h);
    Engine::StepSeconds(1.1);
    Press(h);
    Engine::StepSeconds(1.1);
    EXPECT_EQ(player().spinPoint, 0);
    EXPECT_FALSE(h._btnSpin->interactable());
    // Calls the handler directly, past the disabled button, to show that the handler itself
    // refuses when there is nothing to spend.
    h.OnClickSpin();
    EXPECT_FALSE(h._spinWheel->IsSpinning()) << "nothing to spend, no spin";
    EXPECT_EQ(player().spinPoint, 0);

    h._freeSpin->onClick.Invoke();
    // The point is credited by the ad's reward callback, which only runs here. The same callback
    // uses up the free point, so the offer disappears, and the new point enables the spin button
    // again.
    Pump();
    EXPECT_EQ(player().spinPoint, 1);
    EXPECT_FALSE(player().rewards.isFreePoint);
    EXPECT_FALSE(h._freeSpin->gameObject().activeSelf());
    EXPECT_TRUE(h._btnSpin->interactable());
}

TEST_F(SpinHandlerTest, RewardsFlyWholeCoinsAndReportTheAmount) {
    SpinHandler& h = Screen();
    SetWallet(0, 0);
    // Gold flies in coins of 100 and gems in units of 50, so 250 gold credits 200 and 120 gems
    // credit 100, while the analytics events carry the full argument. The loader checks further
    // down keep such amounts out of designer data.
    h.CoinReward(250);
    h.GemReward(120);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 200);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gem), 100);
    const auto events = Analytics::Events("resource");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["amount"], 250);
    EXPECT_EQ(events[1]["amount"], 120);
    EXPECT_EQ(events[1]["itemId"], "WheelSpin");
}

TEST_F(SpinHandlerTest, AWonPieceRaisesItsDesignerCalls) {
    SpinHandler::RegisterDesignerCalls();
    Assets::Scripts::Menu::RewardFunction::RegisterDesignerCalls();
    Assets::Chest::Chest::RegisterDesignerCalls();
    // Loaded while the resource root is still the default one; the temp folder replaces it only
    // after this part.
    auto wheel = Resources::Load<WheelPieces>("Menu/SpinWheel");
    ASSERT_TRUE(wheel);
    SpinHandler& h = Screen();
    SetWallet(0, 0);
    // The same piece fills both places, so the payout does not depend on which one wins.
    h._spinWheel->wheelPieces = {wheel->pieces.at(0), wheel->pieces.at(0)};
    // The wheel weighed its earlier pieces when it came up, so the weights must be computed again
    // after the list is replaced.
    h._spinWheel->CalculateWeightsAndIndices();
    player().spinPoint = 1;
    player().rewards.isFreeSpin = false;
    Press(h);
    Engine::StepSeconds(1.1);
    EXPECT_EQ(WalletManager::Balance(TypeOfCurrensy::Gold), 100);

    test::TempFolder root;
    std::filesystem::create_directories(root / "Menu");
    Resources::SetRoot(root.Path());
    struct Row {
        const char* json;
        const char* error;
    };
    // Each row breaks one rule and names the text its log line must contain. The chances -0.001
    // and 100.5 lie just outside 0 to 100 and show that fractions are neither rounded into range
    // nor lost in the message. In the last two rows the empty first piece only brings the count up
    // to two.
    const Row rows[] = {
        {R"({"pieces": [{"chance": 50}]})", "2 to 12 pieces"},
        {R"({"pieces": [{"chance": 50}, {"chance": -1}]})", "got -1"},
        {R"({"pieces": [{"chance": 50}, {"chance": -0.001}]})", "got -0.001"},
        {R"({"pieces": [{"chance": 50}, {"chance": 100.5}]})", "got 100.5"},
        {R"({"pieces": [{"chance": 50}, {"chance": "high"}]})", "expected a number"},
        {R"({"pieces": [{}, {"onReward": [{"call": "SpinHandler.CoinReward", "arg": 250}]}]})",
         "multiple of 100"},
        {R"({"pieces": [{}, {"onReward": [{"call": "SpinHandler.GemReward", "arg": 120}]}]})",
         "multiple of 50"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFileAtomic(root / "Menu/Bad.json", r.json));
        // All rows reuse one file name, so without this a load could be answered from the cache.
        // The new capture in each pass keeps an earlier row's message from satisfying a later one.
        Resources::ClearCache();
        LogCapture log;
        EXPECT_FALSE(Resources::Load<WheelPieces>("Menu/Bad")) << r.json;
        EXPECT_TRUE(log.Contains(r.error)) << r.json;
    }
    // A piece of chance 0 is a piece that is never won.
    ASSERT_TRUE(WriteFileAtomic(root / "Menu/Zero.json", R"({"pieces": [{"chance": 0}, {"chance": 50}]})"));
    Resources::ClearCache();
    auto zero = Resources::Load<WheelPieces>("Menu/Zero");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->pieces.at(0).Chance, 0.0f);
}

} // namespace

/*
 * Checks images, group alphas and rich text by setting values and reading them back. Fill amounts
 * and alphas are clamped to 0..1 when set. Rich text keeps its raw markup, and derives from it
 * both the plain text and a list of styled runs, which have to agree with each other.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/CanvasGroup.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using GraphicTest = testing::UiTest;

TEST_F(GraphicTest, ImageFillIsClampedAndRichTextKeepsItsMarkup) {
    auto& star = Add<Image>("Star");
    star.SetSprite("star_full");
    star.SetFillAmount(1.5f);
    EXPECT_EQ(star.fillAmount(), 1.0f);
    star.SetFillAmount(-2);
    EXPECT_EQ(star.fillAmount(), 0.0f);

    auto& label = canvas->CreateChild("Price").AddComponent<RichText>();
    label.SetText("<color=#FF0>2</color>/5 <3");
    EXPECT_EQ(label.text(), "<color=#FF0>2</color>/5 <3");
    // The "<3" is no tag, so it stays in the plain text.
    EXPECT_EQ(label.GetParsedText(), "2/5 <3");
}

TEST_F(GraphicTest, GroupAlphasMultiplyAndClamp) {
    auto& outer = canvas->AddComponent<CanvasGroup>();
    outer.SetAlpha(0.5f);
    auto& panel = canvas->CreateChild("Finish");
    auto& inner = panel.AddComponent<CanvasGroup>();
    inner.SetAlpha(3);
    EXPECT_EQ(inner.alpha(), 1.0f);
    inner.SetAlpha(0.5f);
    // Alphas multiply up the hierarchy: 0.5 on the panel times 0.5 on the canvas.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(panel), 0.25f);
}

TEST_F(GraphicTest, RichTextRunsCarryTheirStyles) {
    auto& label = canvas->CreateChild("Title").AddComponent<RichText>();
    label.SetColor({0, 0, 0, 1});
    label.SetText(
        "a<b>b<color=#FF000080>c</color></b>\n<size=30><i>d</i></size><u>e</u><color=nope>f</color> < g");
    const auto runs = label.GetRuns();
    // The line break is a run of its own, between "c" and "d". The assertion stops the test here,
    // since the indexing below relies on eight runs.
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(runs[2].color.r, 1);
    // The last two of the eight hex digits are alpha: 80 is 128 of 255.
    EXPECT_NEAR(runs[2].color.a, 128 / 255.0f, 1e-6);
    EXPECT_TRUE(runs[3].newline);
    EXPECT_EQ(runs[4].text, "d");
    EXPECT_TRUE(runs[4].italic);
    EXPECT_EQ(runs[4].size, 30);
    EXPECT_EQ(runs[5].text, "e"); // unknown tags drop out, as on screen
    EXPECT_EQ(runs[6].text, "f"); // a colour that does not parse keeps the label's
    EXPECT_EQ(runs[6].color, (Color{0, 0, 0, 1}));
    EXPECT_EQ(runs[7].text, " < g");
    std::string joined;
    for (const auto& r : runs)
        joined += r.newline ? "\n" : r.text;
    // Put back together, the runs must give the same characters as the parsed text, so neither may
    // drop or add one.
    EXPECT_EQ(joined, label.GetParsedText());
}

} // namespace
} // namespace tumblix

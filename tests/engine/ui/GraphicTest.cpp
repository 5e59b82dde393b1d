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
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(panel), 0.25f);
}

} // namespace
} // namespace tumblix

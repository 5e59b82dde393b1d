/*
 * Clicks buttons by name through UiDriver and records which listeners run. A click passes the
 * interactable check before it reaches onClick, while Invoke on the event goes straight to the
 * listeners. A listener that throws is logged and does not break the click.
 */
#include "engine/ui/Button.h"

#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using ButtonTest = testing::UiTest;

TEST_F(ButtonTest, ClicksReachListenersThatAreReboundAtRunTime) {
    auto& b = Add<Button>("Buy");
    std::vector<std::string> calls;
    auto a = b.onClick.AddListener([&] { calls.push_back("a"); });
    b.onClick.AddListener([&] { calls.push_back("b"); });
    EXPECT_EQ(UiDriver::Click("Canvas/Buy"), UiResult::Delivered);
    // AddListener returned the handle that removes this one listener, so the second click reaches
    // "b" alone.
    b.onClick.RemoveListener(a);
    UiDriver::Click("Buy");
    // Rebinding, as a screen does for each selected item.
    b.onClick.RemoveAllListeners();
    b.onClick.AddListener([&] { calls.push_back("c"); });
    UiDriver::Click("Buy");
    b.onClick.Invoke(); // fired from code
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b", "c", "c"}));
}

TEST_F(ButtonTest, NotInteractableButtonIgnoresPressesButCodeCanStillFire) {
    auto& b = Add<Button>("Spin");
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    b.SetInteractable(false);
    EXPECT_EQ(UiDriver::Click("Spin"), UiResult::NotInteractable);
    // Press obeys the interactable flag just as a click does, so the count stays at zero until
    // Invoke.
    b.Press();
    EXPECT_EQ(clicks, 0);
    b.onClick.Invoke();
    EXPECT_EQ(clicks, 1);
    b.SetInteractable(true);
    UiDriver::Click("Spin");
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, AThrowingListenerIsLoggedAndTheClickGoesOn) {
    auto& b = Add<Button>("Quit");
    b.onClick.AddListener([] { throw std::runtime_error("boom"); });
    LogCapture log;
    EXPECT_EQ(UiDriver::Click("Quit"), UiResult::Delivered);
    EXPECT_TRUE(log.Contains("boom"));
    // The press has been released in spite of the throw, so no held button is left behind.
    EXPECT_FALSE(UiDriver::pressed());
}

} // namespace
} // namespace tumblix

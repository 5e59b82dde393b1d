/*
 * Raises events against a recording component and compares the order and arguments of the calls it
 * receives. Calls with arguments fixed in advance run ahead of listeners and survive the removal
 * of all listeners, while a dynamic call takes the value passed to Invoke. The other cases cover a
 * target destroyed before the raise and listeners removed during one.
 */
#include "engine/ui/UiEvent.h"

#include "engine/core/GameObject.h"
#include "tests/support/EngineTest.h"

namespace tumblix {
namespace {

using UiEventTest = testing::EngineTest;

struct Rewards : Component {
    std::vector<std::string> got;
    void Gold(int n) { got.push_back("gold " + std::to_string(n)); }
    void Scale(float f) { got.push_back("scale " + std::to_string(f)); }
    void Say(std::string s) { got.push_back("say " + s); }
    void Flag(bool b) { got.push_back(b ? "flag on" : "flag off"); }
    void Spin() { got.push_back("spin"); }
};

TEST_F(UiEventTest, DesignerCallsRunWithTheirFixedArgumentsBeforeListeners) {
    auto& r = GameObject::Create("Hooks").AddComponent<Rewards>();
    PersistentEvent ev;
    ev.AddPersistentCall(r, &Rewards::Gold, 250, "Gold");
    ev.AddPersistentCall(r, &Rewards::Scale, 0.5f);
    ev.AddPersistentCall(r, &Rewards::Say, "hi");
    ev.AddPersistentCall(r, &Rewards::Flag, true);
    ev.AddPersistentCall(r, &Rewards::Spin);
    ev.AddListener([&] { r.got.push_back("listener"); });
    ev.Invoke();
    // std::to_string writes a float with six decimals, hence 0.500000 for the 0.5f argument.
    EXPECT_EQ(r.got, (std::vector<std::string>{"gold 250", "scale 0.500000", "say hi", "flag on", "spin",
                                               "listener"}));
    EXPECT_EQ(std::get<int>(ev.persistentCalls()[0].argument), 250);
    EXPECT_EQ(ev.persistentCalls()[0].methodName, "Gold");

    ev.RemoveAllListeners(); // designer calls stay
    r.got.clear();
    ev.Invoke();
    EXPECT_EQ(r.got.size(), 5u);

    UiEvent<bool> toggled;
    // No argument is stored with this call: the false given to Invoke is what Flag receives.
    toggled.AddDynamicCall(r, &Rewards::Flag);
    r.got.clear();
    toggled.Invoke(false);
    EXPECT_EQ(r.got, std::vector<std::string>{"flag off"});
}

TEST_F(UiEventTest, CallsOnADestroyedObjectAreSkipped) {
    auto& go = GameObject::Create("Hooks");
    auto& r = go.AddComponent<Rewards>();
    PersistentEvent ev;
    int ran = 0;
    ev.AddPersistentCall(r, &Rewards::Spin);
    // This listener is tied to r and must fall silent with it, whereas the next one has no owner
    // and still runs. That is why ran ends at 1 and not 2.
    ev.AddListener(r, [&] { ++ran; });
    ev.AddListener([&] { ++ran; });
    DestroyImmediate(&go);
    ev.Invoke(); // must not touch the freed component
    EXPECT_EQ(ran, 1);
}

TEST_F(UiEventTest, ListenersRemovedOneByOneEvenWhileRaised) {
    UiEvent<int> ev;
    std::vector<int> seen;
    // Declared ahead of both listeners because the first one captures it by reference; its value
    // is filled in before the first raise.
    CallbackToken second;
    CallbackToken first = ev.AddListener([&](int v) {
        seen.push_back(v);
        ev.RemoveListener(second); // the raise in progress still runs it
    });
    second = ev.AddListener([&](int v) { seen.push_back(v * 10); });
    ev.Invoke(1);
    ev.Invoke(2);
    // The first raise gives 1 and 1 * 10; the second finds one listener left and gives 2. Removing
    // the same token again in that raise has no effect.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_TRUE(ev.RemoveListener(first));
    EXPECT_FALSE(ev.RemoveListener(first));
    EXPECT_EQ(ev.listenerCount(), 0);
}

} // namespace
} // namespace tumblix

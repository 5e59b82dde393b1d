/*
 * Raises pointer events on EventTrigger objects through UiDriver and checks which entries answer.
 * Each entry pairs an event type with a callback, and entries are appended to the public triggers
 * list while the game runs, even from inside a callback.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/ui/UiDriver.h"
#include "tests/engine/ui/UiTestKit.h"

namespace tumblix {
namespace {

using EventTriggerTest = testing::UiTest;

TEST_F(EventTriggerTest, EntriesAppendedAtRunTimeGetTheirEventTypeOnly) {
    auto& jump = Add<EventTrigger>("JumpButton");
    std::vector<std::string> seen;
    auto add = [&](EventTriggerType type, std::string tag) {
        EventTrigger::Entry e;
        e.eventID = type;
        // The tag is captured by value because the parameter is gone once add returns; the list
        // outlives the callbacks' use and is captured by reference.
        e.callback.AddListener([&seen, tag](PointerEventData&) { seen.push_back(tag); });
        jump.triggers.push_back(std::move(e));
    };
    add(EventTriggerType::PointerDown, "down");
    add(EventTriggerType::PointerUp, "up");
    add(EventTriggerType::PointerClick, "click");

    UiDriver::Press("JumpButton");
    UiDriver::Press("JumpButton"); // a second touch in the same frame lifts the first
    UiDriver::Release();
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click", "down", "up", "click"}));

    seen.clear();
    add(EventTriggerType::Drag, "drag");
    UiDriver::Drag("JumpButton", {0.5f, 0.5f}, {0.9f, 0.5f}, 2);
    // Two drag steps give two drag events, and a press that turned into a drag ends without a
    // click.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "drag", "drag", "up"}));
}

TEST_F(EventTriggerTest, AnEntryAddedWhileRaisedWaitsForTheNextEvent) {
    auto& t = Add<EventTrigger>("Pad");
    int late = 0;
    EventTrigger::Entry e;
    e.eventID = EventTriggerType::PointerDown;
    e.callback.AddListener([&](PointerEventData&) {
        EventTrigger::Entry more;
        more.eventID = EventTriggerType::PointerDown;
        more.callback.AddListener([&](PointerEventData&) { ++late; });
        t.triggers.push_back(std::move(more)); // may reallocate the list being raised
    });
    t.triggers.push_back(std::move(e));
    UiDriver::Click("Pad");
    EXPECT_EQ(late, 0);
    UiDriver::Click("Pad");
    // The second click runs the entry added by the first. It also appends another, which waits in
    // turn, so the count is 1 and not 2.
    EXPECT_EQ(late, 1);
}

} // namespace
} // namespace tumblix

/*
 * Raises a callback list whose listeners remove themselves and each other.
 */
#include "engine/core/CallbackList.h"

#include <gtest/gtest.h>

using namespace tumblix;

TEST(CallbackList, ListenersMayRemoveThemselvesAndOthersWhileRaised) {
    CallbackList<int> list;
    std::vector<std::string> calls;
    // Declared ahead of the listeners, which capture them by reference and read them only when
    // raised.
    CallbackToken a, b, c;
    a = list.Add([&](int v) {
        calls.push_back("a" + std::to_string(v));
        list.Remove(a);
    });
    b = list.Add([&](int v) {
        calls.push_back("b" + std::to_string(v));
        list.Remove(c); // c still runs this time: raising works on a copy
    });
    c = list.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    list.Invoke(1);
    list.Invoke(2);
    // All three run the first time; by the second, a and c are gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "b2"}));
    EXPECT_FALSE(a);
    EXPECT_FALSE(list.Remove(a)) << "removing twice is harmless";
    EXPECT_EQ(list.size(), 1u);
}

// Widget events: calls wired by designers (a target object, its method and a fixed argument, or the event's
// own arguments) and listeners added at run time. Raising works on a copy, designer calls first.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Object.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tumblix {

// The fixed argument of a designer-wired call: none, int, float, string or bool.
using PersistentArgument = std::variant<std::monostate, int, float, std::string, bool>;

template <class... Args> class UiEvent {
public:
    using Fn = std::function<void(Args...)>;

    struct PersistentCall {
        Ref<Object> target; // a call whose target is gone is skipped
        std::string methodName;
        PersistentArgument argument;
        bool dynamic = false; // passes the event's own arguments instead of a fixed one
        Fn call;
    };

    CallbackToken AddListener(Fn fn) { return listeners_.Add(std::move(fn)); }
    // A listener that belongs to an object: it is skipped once that object is destroyed.
    CallbackToken AddListener(Object& owner, Fn fn) {
        return listeners_.Add([ref = Ref<Object>(owner), fn = std::move(fn)](Args... args) {
            if (ref) fn(args...);
        });
    }
    bool RemoveListener(CallbackToken& token) { return listeners_.Remove(token); }
    // Run-time listeners only; designer calls stay.
    void RemoveAllListeners() { listeners_.Clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Designer wiring of a method without an argument.
    template <class C> void AddPersistentCall(C& target, void (C::*method)(), std::string methodName = {}) {
        static_assert(std::is_base_of_v<Object, C>);
        Ref<C> ref(target);
        persistent_.push_back(
            {Ref<Object>(target), std::move(methodName), std::monostate{}, false, [ref, method](Args...) {
                 if (auto* t = ref.get()) (t->*method)();
             }});
    }
    // Designer wiring of a method with one fixed argument (int, float, string or bool).
    template <class C, class P, class A>
    void AddPersistentCall(C& target, void (C::*method)(P), A&& argument, std::string methodName = {}) {
        static_assert(std::is_base_of_v<Object, C>);
        using V = std::decay_t<P>;
        static_assert(std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, std::string> ||
                          std::is_same_v<V, bool>,
                      "a designer call takes an int, float, string or bool");
        Ref<C> ref(target);
        V value(std::forward<A>(argument));
        persistent_.push_back({Ref<Object>(target), std::move(methodName), PersistentArgument(value), false,
                               [ref, method, value](Args...) {
                                   if (auto* t = ref.get()) (t->*method)(value);
                               }});
    }
    // Designer wiring of a method that takes the event's own arguments.
    template <class C, class... P>
    void AddDynamicCall(C& target, void (C::*method)(P...), std::string methodName = {}) {
        static_assert(std::is_base_of_v<Object, C> && sizeof...(P) == sizeof...(Args));
        Ref<C> ref(target);
        persistent_.push_back(
            {Ref<Object>(target), std::move(methodName), std::monostate{}, true, [ref, method](Args... args) {
                 if (auto* t = ref.get()) (t->*method)(args...);
             }});
    }
    const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }
    int GetPersistentEventCount() const { return static_cast<int>(persistent_.size()); }

    void Invoke(Args... args) const {
        auto calls = persistent_;
        auto listeners = listeners_;
        for (auto& c : calls)
            c.call(args...);
        listeners.Invoke(args...);
    }

private:
    std::vector<PersistentCall> persistent_;
    CallbackList<Args...> listeners_;
};

// A designer-wired event without arguments (reward hooks and the like).
using PersistentEvent = UiEvent<>;

} // namespace tumblix

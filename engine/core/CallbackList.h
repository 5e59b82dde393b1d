// Static events: listeners are added with a token and removed by it; raising works on a copy,
// so a listener may add or remove listeners (itself included) while the list is raised.
#pragma once

#include "engine/core/Log.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tumblix {

struct CallbackToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class... Args> class CallbackList {
public:
    using Fn = std::function<void(Args...)>;

    CallbackToken Add(Fn fn) {
        CallbackToken t{++next_};
        entries_.push_back({t.id, std::move(fn)});
        return t;
    }
    // Removing a token that is not (or no longer) in the list does nothing.
    bool Remove(CallbackToken& token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->id == token.id) {
                entries_.erase(it);
                token = {};
                return true;
            }
        return false;
    }
    void Clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    void Invoke(Args... args) const {
        auto copy = entries_;
        for (auto& e : copy)
            e.fn(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }
    // For events the engine raises itself: a listener that throws is logged and the others still run.
    void InvokeGuarded(Args... args) const {
        auto copy = entries_;
        for (auto& e : copy)
            Guarded([&] { e.fn(args...); });
    }

private:
    struct Entry {
        std::uint64_t id;
        Fn fn;
    };
    std::vector<Entry> entries_;
    std::uint64_t next_ = 0;
};

} // namespace tumblix

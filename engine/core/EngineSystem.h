// How a system joins the engine, the same way for the engine's systems and the game's.
//
// A system is a type whose default constructor hooks it into the loop (Engine::AddSystem, or a physics step
// hook) and whose Reset() drops what one run left behind. EngineSystem<T>::Get() makes it on first use,
// once per process, and has every Engine::Reset call Reset(). It is never freed: components may outlive any
// static destruction order.
#pragma once

#include "engine/core/Engine.h"

namespace tumblix {

template <class T> class EngineSystem {
public:
    static T& Get() {
        if (instance_) [[likely]]
            return *instance_;
        return Make();
    }
    // None before the first use.
    static T* Existing() { return instance_; }

private:
    // Out of line, so that Get stays small enough to inline on the hot paths that ask for a system.
    [[gnu::noinline]] static T& Make() {
        instance_ = new T();
        Engine::onReset().Add([] { instance_->Reset(); });
        return *instance_;
    }

    static inline T* instance_ = nullptr;
};

} // namespace tumblix

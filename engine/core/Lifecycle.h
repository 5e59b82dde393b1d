// The lifecycle machinery behind objects and components (engine-internal).
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <functional>

namespace tumblix {

class Lifecycle {
public:
    // While suspended (a scene or template is being built), new components wait for Activate.
    static void Suspend() { ++suspended_; }
    static void Resume() { --suspended_; }
    static bool suspended() { return suspended_ > 0; }

    // Creation and enable for a hierarchy that has just become active (or was built while suspended).
    static void Activate(GameObject& object);
    static void Deactivate(GameObject& object);
    static void AwakeAndEnable(Component& c);

    static void QueueStart(Component& c);
    static void FlushStarts();
    static void RunFixedUpdate();
    static void RunUpdate();
    static void RunLateUpdate();

    static void QueueDestroy(GameObject& object);
    static void QueueDestroy(Component& c);
    static void ProcessDestroys();
    // Disable the whole hierarchy, then destroy callbacks, then free it.
    static void DestroyNow(GameObject& object);
    static void DestroyNow(Component& c);

    // Runs an engine callback; an exception is logged and the frame goes on.
    static void Guard(Component& c, void (Component::*fn)());
    template <class F> static void GuardCall(F&& fn) { Guarded(fn); }

    // Started, enabled and on an active object: the frame's walks call it.
    static bool Runs(const Component& c) { return c.started_ && c.isActiveAndEnabled(); }

    static void Reset();
    static int listedComponents();

private:
    static inline int suspended_ = 0;
};

} // namespace tumblix

/*
 * Takes components through awake, enable, start, per-frame updates, disable and destroy, with
 * flags on each component recording how far it has come. Activate wakes a hierarchy and queues its
 * starts; each update phase flushes that queue first, and the flush is what enters components into
 * the phase lists. Destruction is either queued for ProcessDestroys or done at once by DestroyNow.
 * The shared lists hold weak handles, so an object can be freed while still listed. Callbacks run
 * guarded and may change the hierarchy, so the walks recheck handles and flags as they go.
 */
#include "engine/core/Lifecycle.h"

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace tumblix {
namespace {

struct Lists {
    std::vector<Ref<Component>> pendingStart;
    std::vector<Ref<Component>> fixed, update, late;
    std::vector<Ref<GameObject>> destroyObjects;
    std::vector<Ref<Component>> destroyComponents;
};

Lists& L() {
    static Lists lists;
    return lists;
}

// Erasing keeps the order of the survivors, so callbacks go on running in the order the components
// were started.
void Compact(std::vector<Ref<Component>>& list) {
    std::erase_if(list, [](const Ref<Component>& r) { return !r.alive(); });
}

// Runs one of c's callbacks; an exception is logged, naming c's type when it is no std::exception.
template <class Call> void RunGuarded(const Component& c, Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException("unknown exception in " + c.TypeName());
    }
}

// The callback is a template argument, so each phase's walk makes a plain virtual call; the guard's handlers
// sit off the loop's path.
template <void (Component::*fn)()> void Walk(std::vector<Ref<Component>>& list) {
    // The count is fixed up front and entries are reached by index, so growth of the list during a
    // callback neither extends this walk nor invalidates its position.
    const std::size_t n = list.size();
    bool dead = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i].get();
        if (!c) {
            dead = true;
            continue;
        }
        // Tested just before each call, so a component disabled by an earlier callback of the same
        // walk is already skipped.
        if (Lifecycle::Runs(*c)) RunGuarded(*c, [c] { (c->*fn)(); });
    }
    // Dead entries are removed only after the loop, because erasing inside it would shift the
    // indices still to be visited.
    if (dead) Compact(list);
}

// Visits a parent before its children, and siblings in list order.
template <class F> void PreOrder(GameObject& g, F&& f) {
    f(g);
    auto children = g.transform().children();
    for (auto* t : children)
        PreOrder(t->gameObject(), f);
}

} // namespace

void Lifecycle::Guard(Component& c, void (Component::*fn)()) {
    RunGuarded(c, [&c, fn] { (c.*fn)(); });
}

// Safe to repeat: awoken_ and onEnableCalled_ let each callback through only when it is due. Both
// flags are set before their call, so a nested pass through here cannot run the same callback
// twice.
void Lifecycle::AwakeAndEnable(Component& c) {
    Ref<Component> ref(c);
    if (!c.awoken_) {
        c.awoken_ = true;
        Guard(c, &Component::Awake);
    }
    // Awake may have freed, destroyed or deactivated the component. In an inactive hierarchy it
    // stays awoken but not enabled, and a later Activate picks up from here.
    if (!ref || c.destroyed_ || !c.owner_->activeInHierarchy()) return;
    if (c.enabled_ && !c.onEnableCalled_) {
        c.onEnableCalled_ = true;
        Guard(c, &Component::OnEnable);
    }
    if (ref && c.enabled_ && !c.started_) QueueStart(c);
}

void Lifecycle::Activate(GameObject& object) {
    Ref<GameObject> self(object);
    // Components added by a callback during the walk are woken by their own AddComponent.
    const std::size_t n = object.components_.size();
    // n leaves out components added during the walk, and the second test covers a list that has
    // shrunk.
    for (std::size_t i = 0; i < n && i < object.components_.size(); ++i) {
        if (!self || !object.activeInHierarchy()) return;
        Component& c = *object.components_[i];
        if (!c.destroyed_) AwakeAndEnable(c);
    }
    auto children = object.transform().children();
    for (auto* t : children) {
        if (!self || !object.activeInHierarchy()) return;
        GameObject& child = t->gameObject();
        // A child switched off by itself stays asleep along with everything below it.
        if (child.activeSelf()) Activate(child);
    }
}

void Lifecycle::Deactivate(GameObject& object) {
    Ref<GameObject> self(object);
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        Routines::StopOwnedBy(c, false);
        // Only a component that had its OnEnable gets an OnDisable, which keeps the two paired.
        // Clearing the flag also lets the next activation call OnEnable again.
        if (c.onEnableCalled_) {
            c.onEnableCalled_ = false;
            Guard(c, &Component::OnDisable);
            if (!self) return;
        }
    }
    auto children = object.transform().children();
    for (auto* t : children)
        if (t->gameObject().activeSelf()) Deactivate(t->gameObject());
}

// The two flags keep a component in the queue at most once, and out of it for good once started.
void Lifecycle::QueueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    L().pendingStart.emplace_back(c);
}

void Lifecycle::FlushStarts() {
    auto& pending = L().pendingStart;
    // Starting may create objects whose own Start must also run before any update of this phase.
    while (!pending.empty()) {
        // The batch is moved out because Start can queue more components, which would otherwise
        // grow the vector being iterated. For example, a Start that creates two components leaves
        // two entries in pending, and the outer loop takes them in a second pass.
        auto batch = std::move(pending);
        pending.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            // A component that is inactive now leaves the queue unstarted. With startQueued_
            // already cleared, AwakeAndEnable can queue it again later.
            if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
            // Set before Start runs, so a Start that throws is not retried and the component still
            // gets its updates. This is also the one place that fills the phase lists, so each
            // holds a component at most once.
            c->started_ = true;
            if (c->callbacks_ & kWantsFixedUpdate) L().fixed.emplace_back(*c);
            if (c->callbacks_ & kWantsUpdate) L().update.emplace_back(*c);
            if (c->callbacks_ & kWantsLateUpdate) L().late.emplace_back(*c);
            Guard(*c, &Component::Start);
        }
    }
}

void Lifecycle::RunFixedUpdate() {
    FlushStarts();
    Walk<&Component::FixedUpdate>(L().fixed);
}
void Lifecycle::RunUpdate() {
    FlushStarts();
    Walk<&Component::Update>(L().update);
}
void Lifecycle::RunLateUpdate() {
    FlushStarts();
    Walk<&Component::LateUpdate>(L().late);
}

// The flag makes repeated requests for the same object count once.
void Lifecycle::QueueDestroy(GameObject& object) {
    if (object.destroyQueued_) return;
    object.destroyQueued_ = true;
    L().destroyObjects.emplace_back(object);
}

void Lifecycle::QueueDestroy(Component& c) {
    if (c.destroyQueued_) return;
    c.destroyQueued_ = true;
    L().destroyComponents.emplace_back(c);
}

void Lifecycle::ProcessDestroys() {
    auto& objs = L().destroyObjects;
    auto& comps = L().destroyComponents;
    // Destroy callbacks may queue further destroys, so rounds repeat until both lists are empty.
    // Within a round components go before objects, and handles that died in the meantime are
    // skipped.
    while (!objs.empty() || !comps.empty()) {
        auto batchC = std::move(comps);
        comps.clear();
        for (auto& r : batchC)
            if (Component* c = r.get()) DestroyNow(*c);
        auto batchO = std::move(objs);
        objs.clear();
        for (auto& r : batchO)
            if (GameObject* g = r.get()) DestroyNow(*g);
    }
}

void Lifecycle::DestroyNow(Component& c) {
    if (c.destroyed_) return;
    Ref<Component> ref(c);
    Routines::StopOwnedBy(c, true);
    if (c.onEnableCalled_) {
        c.onEnableCalled_ = false;
        Guard(c, &Component::OnDisable);
    }
    // Set before OnDestroy, so a nested DestroyNow on the same component returns at once.
    // OnDestroy is reserved for components that were awoken.
    c.destroyed_ = true;
    if (c.awoken_) Guard(c, &Component::OnDestroy);
    if (!ref) return;
    auto& list = c.owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    // Erasing the owning pointer frees the component, so c must not be touched after this.
    if (it != list.end()) list.erase(it);
}

void Lifecycle::DestroyNow(GameObject& object) {
    Ref<GameObject> self(object);
    object.destroyQueued_ = true;
    // 1. The whole hierarchy is disabled first, 2. then destroy callbacks, 3. then it is freed.
    PreOrder(object, [](GameObject& g) {
        g.destroyQueued_ = true;
        g.destroying_ = true;
        for (std::size_t i = 0; i < g.components_.size(); ++i) {
            Component& c = *g.components_[i];
            Routines::StopOwnedBy(c, true);
            if (c.onEnableCalled_) {
                c.onEnableCalled_ = false;
                Guard(c, &Component::OnDisable);
            }
        }
    });
    if (!self) return;
    PreOrder(object, [](GameObject& g) {
        for (std::size_t i = 0; i < g.components_.size(); ++i) {
            Component& c = *g.components_[i];
            // Skips components already destroyed on their own, whose OnDestroy has had its turn.
            if (c.destroyed_) continue;
            c.destroyed_ = true;
            if (c.awoken_) Guard(c, &Component::OnDestroy);
        }
    });
    if (!self) return;
    // Callbacks that ran above may have stopped new routines from starting; catch stragglers.
    PreOrder(object, [](GameObject& g) {
        for (auto& c : g.components_)
            Routines::StopOwnedBy(*c, true);
    });
    // Ownership is taken out of the parent or scene first, and the object is freed only at the
    // reset below, when the parent's lists no longer mention it.
    std::unique_ptr<GameObject> owned;
    if (Transform* parent = object.transform().parent()) {
        auto& list = parent->gameObject().ownedChildren_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
        owned = std::move(*it);
        list.erase(it);
        auto& ch = parent->children_;
        ch.erase(std::find(ch.begin(), ch.end(), &object.transform()));
    } else if (object.scene()) {
        owned = object.scene()->ReleaseRoot(&object);
    }
    owned.reset();
}

// Forgets all queued and listed work without running any callback, and lifts any suspension.
void Lifecycle::Reset() {
    auto& l = L();
    l.pendingStart.clear();
    l.fixed.clear();
    l.update.clear();
    l.late.clear();
    l.destroyObjects.clear();
    l.destroyComponents.clear();
    suspended_ = 0;
}

// Counts list entries rather than distinct components: one that wants both Update and LateUpdate
// adds 2. Dead handles count until a walk compacts their list.
int Lifecycle::listedComponents() {
    auto& l = L();
    return static_cast<int>(l.fixed.size() + l.update.size() + l.late.size());
}

} // namespace tumblix

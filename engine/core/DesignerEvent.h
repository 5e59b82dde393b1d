// Designer-wired events: a list of calls read from designer data, each naming a public operation with a
// fixed argument, raised by code. {"call":"RewardFunction.CoinReward","arg":500} calls an operation on the
// scene's component of that type (skipped when there is none); {"call":"Chest.GetFreeChest",
// "asset":"Chests/Rare"} calls an operation on a data asset, which the event loads and holds.
//
// The game registers the operations it offers (DesignerCalls), once, before designer data that names
// them loads: an event naming an unknown operation, or with an argument of the wrong kind, fails its load.
#pragma once

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tumblix {

enum class DesignerArg { None, Int, Float, Bool, String };

// One call of an event: the operation's name, its argument and the data asset it acts on, if any.
struct DesignerCall {
    std::string call;
    DesignerArg kind = DesignerArg::None;
    int intArg = 0;
    float floatArg = 0;
    bool boolArg = false;
    std::string stringArg;
    std::shared_ptr<const void> asset;
};

class DesignerCalls {
public:
    using Invoke = std::function<void(const DesignerCall&)>;
    using AssetLoader = std::function<std::shared_ptr<const void>(const ResourceReader&)>;

    // An operation on the first component of type T in the loaded scenes (inactive ones included).
    template <class T>
    static void Component(const std::string& name, DesignerArg arg,
                          std::function<void(T&, const DesignerCall&)> fn) {
        Register(name, arg, nullptr, [fn = std::move(fn)](const DesignerCall& c) {
            if (T* target = FindObjectOfType<T>(true)) fn(*target, c);
        });
    }
    // An operation on a data asset of type A, named by the call's "asset" path.
    template <class A>
    static void Asset(const std::string& name, DesignerArg arg,
                      std::function<void(const A&, const DesignerCall&)> fn) {
        Register(
            name, arg,
            [](const ResourceReader& in) { return std::shared_ptr<const void>(in.Reference<A>("asset")); },
            [fn = std::move(fn)](const DesignerCall& c) { fn(*static_cast<const A*>(c.asset.get()), c); });
    }
    // A static operation.
    static void Static(const std::string& name, DesignerArg arg, Invoke fn) {
        Register(name, arg, nullptr, std::move(fn));
    }

    static bool Has(const std::string& name);
    static void Clear(); // tests

private:
    friend class DesignerEvent;
    static void Register(const std::string& name, DesignerArg arg, AssetLoader loader, Invoke invoke);
};

class DesignerEvent {
public:
    DesignerEvent() = default;
    // An array of calls.
    static DesignerEvent FromJson(const ResourceReader& in);

    // Makes every call in order; one that throws is logged and the rest still run.
    void Invoke() const;
    bool empty() const { return calls_.empty(); }
    const std::vector<DesignerCall>& calls() const { return calls_; }

private:
    std::vector<DesignerCall> calls_;
};

} // namespace tumblix

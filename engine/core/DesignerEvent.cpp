/*
 * Maps operation names to code, so that events described in resource data can call it. FromJson
 * checks each call against the registered operations and reads its argument and asset, so
 * operations must be registered before events are loaded. Invoke then runs the calls in the order
 * they were listed, finding each operation again by name.
 */
#include "engine/core/DesignerEvent.h"

#include "engine/core/Log.h"

#include <map>

namespace tumblix {

namespace {

struct Operation {
    DesignerArg arg;
    DesignerCalls::AssetLoader loader;
    DesignerCalls::Invoke invoke;
};

std::map<std::string, Operation, std::less<>>& Operations() {
    static std::map<std::string, Operation, std::less<>> ops;
    return ops;
}

} // namespace

// Registering a name again replaces the earlier operation; loaded events pick up the new one at
// their next Invoke.
void DesignerCalls::Register(const std::string& name, DesignerArg arg, AssetLoader loader, Invoke invoke) {
    Operations()[name] = Operation{arg, std::move(loader), std::move(invoke)};
}

bool DesignerCalls::Has(const std::string& name) {
    return Operations().count(name) != 0;
}

void DesignerCalls::Clear() {
    Operations().clear();
}

DesignerEvent DesignerEvent::FromJson(const ResourceReader& in) {
    DesignerEvent e;
    for (const ResourceReader& c : in.Elements()) {
        DesignerCall call;
        call.call = c.String("call", false);
        auto it = Operations().find(call.call);
        // Fail must not return here, because the next line dereferences the iterator.
        if (it == Operations().end()) c.Field("call").Fail("no operation named '" + call.call + "'");
        const Operation& op = it->second;
        call.kind = op.arg;
        switch (op.arg) {
        case DesignerArg::None:
            if (c.Has("arg")) c.Field("arg").Fail("'" + call.call + "' takes no argument");
            break;
        case DesignerArg::Int:
            call.intArg = c.Int("arg");
            break;
        case DesignerArg::Float:
            call.floatArg = c.Float("arg");
            break;
        case DesignerArg::Bool:
            call.boolArg = c.Bool("arg");
            break;
        case DesignerArg::String:
            call.stringArg = c.String("arg");
            break;
        }
        // The asset is independent of the argument kind: an operation with a loader can take an
        // argument as well. Without a loader, a stray asset field is an error rather than being
        // ignored.
        if (op.loader)
            call.asset = op.loader(c);
        else if (c.Has("asset"))
            c.Field("asset").Fail("'" + call.call + "' acts on no asset");
        e.calls_.push_back(std::move(call));
    }
    return e;
}

void DesignerEvent::Invoke() const {
    for (const DesignerCall& c : calls_) {
        auto it = Operations().find(c.call);
        if (it == Operations().end()) continue; // unregistered since the load (tests)
        // A copy, so the function stays alive even if the call itself clears or replaces its
        // registration.
        const DesignerCalls::Invoke fn = it->second.invoke;
        Guarded([&] { fn(c); });
    }
}

} // namespace tumblix

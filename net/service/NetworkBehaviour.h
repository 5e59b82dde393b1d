// Components of networked objects: typed remote-call handlers found by name, and the callbacks component
// that registers itself with the networking service while it is enabled.
#pragma once

#include "engine/core/Component.h"
#include "net/service/NetworkCallbacks.h"

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tumblix {

class NetworkView;

// What a handler may learn about the call it is running for.
struct RpcInfo {
    NetPlayer sender; // as stamped by the server
    int32_t viewId = 0;
};

namespace detail {
template <class T> using Plain = std::remove_cvref_t<T>;
template <class T, class V> struct IsAlternative;
template <class T, class... Vs> struct IsAlternative<T, std::variant<Vs...>> {
    static constexpr bool value = (std::is_same_v<T, Vs> || ...);
};
template <class T> constexpr bool kIsValue = IsAlternative<T, PropertyValue>::value;
template <class... A> struct LastIsInfo : std::false_type {};
template <class A0, class... A>
struct LastIsInfo<A0, A...>
    : std::is_same<Plain<std::tuple_element_t<sizeof...(A), std::tuple<A0, A...>>>, RpcInfo> {};
} // namespace detail

class NetworkBehaviour : public Component {
public:
    // The network view of this component's object.
    NetworkView* networkView() const;

    bool HasRpc(const std::string& name) const { return rpcs_.count(name) != 0; }
    // Runs the handler; an empty result, or why the arguments did not fit it.
    std::string InvokeRpc(const std::string& name, const std::vector<PropertyValue>& args,
                          const RpcInfo& info);

protected:
    // Registers `method` as the handler of calls named `name`. Its parameters are property value types,
    // optionally followed by `const RpcInfo&`; a call whose arguments do not match is refused.
    template <class T, class... A> void RegisterRpc(const std::string& name, void (T::*method)(A...)) {
        using Tuple = std::tuple<A...>;
        constexpr size_t n = sizeof...(A);
        constexpr bool withInfo = detail::LastIsInfo<A...>::value;
        static_assert(std::is_base_of_v<NetworkBehaviour, T>);
        T* self = static_cast<T*>(this);
        rpcs_[name] = [self, method](const std::vector<PropertyValue>& args, const RpcInfo& info) {
            return Call<T, Tuple, withInfo>(self, method, args, info,
                                            std::make_index_sequence<n - (withInfo ? 1 : 0)>{});
        };
    }

private:
    template <class T, class Tuple, bool WithInfo, class M, size_t... I>
    static std::string Call(T* self, M method, const std::vector<PropertyValue>& args, const RpcInfo& info,
                            std::index_sequence<I...>) {
        static_assert((detail::kIsValue<detail::Plain<std::tuple_element_t<I, Tuple>>> && ...),
                      "remote-call parameters must be property value types");
        if (args.size() != sizeof...(I))
            return "expects " + std::to_string(sizeof...(I)) + " arguments, got " +
                   std::to_string(args.size());
        if (!(std::holds_alternative<detail::Plain<std::tuple_element_t<I, Tuple>>>(args[I]) && ...))
            return "argument types do not match the handler";
        if constexpr (WithInfo)
            (self->*method)(std::get<detail::Plain<std::tuple_element_t<I, Tuple>>>(args[I])..., info);
        else
            (self->*method)(std::get<detail::Plain<std::tuple_element_t<I, Tuple>>>(args[I])...);
        return {};
    }

    using Handler = std::function<std::string(const std::vector<PropertyValue>&, const RpcInfo&)>;
    std::unordered_map<std::string, Handler> rpcs_;
};

// A networked component that receives the service's callbacks while enabled. A subclass that overrides
// OnEnable or OnDisable calls these first.
class NetworkCallbacksBehaviour : public NetworkBehaviour, public NetworkCallbacks {
public:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace tumblix

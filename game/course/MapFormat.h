// The course map format: the vocabulary of component types a map file may place, each with its typed
// fields. A component type registers its fields once, beside the component:
//
//     void PlatformMove::RegisterMapFields() {
//         MapComponents::Register<PlatformMove>("PlatformMove", [](MapFields<PlatformMove>& f) {
//             f.Object("position1", &PlatformMove::position1).Float("speed", &PlatformMove::speed, 0, 10);
//         });
//     }
//
// A field missing from the file keeps the component's own default; a present one of the wrong type, out of
// range, not finite, or naming an object the map does not hold fails the whole map. References name an
// object of the same map by its id and may be null.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/math/Types.h"

#include <cfloat>
#include <climits>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tumblix::game {

// The objects of the map being built, by id.
class MapLinker {
public:
    virtual ~MapLinker() = default;
    virtual GameObject* Object(const std::string& id) const = 0;
};

// A field's value as read from the file, ready to be put on a new component once every object exists.
using MapFieldApply = std::function<void(Component&, const MapLinker&)>;
// Reads one field of a component entry; the set holds the ids of every object of the map.
using MapFieldParse = std::function<MapFieldApply(const ResourceReader&, const std::set<std::string>& ids)>;

namespace detail {
std::string ComponentTypeLabel(const std::type_info& type);
// The id of an object of the map; empty for null when allowed.
std::string ReadId(const ResourceReader& in, const std::set<std::string>& ids, bool allowNull);
[[noreturn]] void FailMissingComponent(const std::string& field, const std::string& id,
                                       const std::string& type);
Color ReadColor(const ResourceReader& in);
} // namespace detail

template <class T> class MapFields {
public:
    template <class V> using Setter = std::function<void(T&, V)>;

    MapFields& Float(std::string name, float T::*m, float min = -FLT_MAX, float max = FLT_MAX) {
        return Value<float>(
            std::move(name), [=](const ResourceReader& r) { return r.AsFloat(min, max); }, Member(m));
    }
    MapFields& Int(std::string name, int T::*m, int min = INT_MIN, int max = INT_MAX) {
        return Value<int>(
            std::move(name), [=](const ResourceReader& r) { return r.AsInt(min, max); }, Member(m));
    }
    MapFields& Bool(std::string name, bool T::*m) {
        return Value<bool>(
            std::move(name), [](const ResourceReader& r) { return r.AsBool(); }, Member(m));
    }
    MapFields& String(std::string name, std::string T::*m) {
        return Value<std::string>(
            std::move(name), [](const ResourceReader& r) { return r.AsString(); }, Member(m));
    }
    MapFields& Vec3(std::string name, Vector3 T::*m) {
        return Value<Vector3>(
            std::move(name), [](const ResourceReader& r) { return r.AsVector3(); }, Member(m));
    }
    MapFields& Vec3List(std::string name, std::vector<Vector3> T::*m) {
        return Value<std::vector<Vector3>>(
            std::move(name),
            [](const ResourceReader& r) {
                std::vector<Vector3> out;
                for (const ResourceReader& e : r.Elements())
                    out.push_back(e.AsVector3());
                return out;
            },
            Member(m));
    }
    MapFields& ColorValue(std::string name, Color T::*m) {
        return Value<Color>(std::move(name), detail::ReadColor, Member(m));
    }
    template <class E>
    MapFields& Enum(std::string name, E T::*m, std::initializer_list<std::pair<const char*, E>> names) {
        std::vector<std::pair<std::string, E>> table(names.begin(), names.end());
        return Value<E>(
            std::move(name),
            [table](const ResourceReader& r) {
                std::string text = r.AsString();
                std::string list;
                for (const auto& [n, v] : table) {
                    if (n == text) return v;
                    list += (list.empty() ? "\"" : ", \"") + n + "\"";
                }
                r.Fail("expected one of " + list + ", got \"" + text + "\"");
            },
            Member(m));
    }

    // An object of the map, by id.
    MapFields& Object(std::string name, tumblix::Ref<GameObject> T::*m) {
        return ObjectSet(std::move(name), [m](T& t, GameObject* g) { t.*m = g; });
    }
    // The component C on an object of the map, by the object's id.
    template <class C> MapFields& ComponentRef(std::string name, tumblix::Ref<C> T::*m) {
        fields_.push_back({std::move(name), [m](const ResourceReader& r, const std::set<std::string>& ids) {
                               std::string id = detail::ReadId(r, ids, true);
                               return MapFieldApply(
                                   [m, id, at = r.FieldPath()](Component& c, const MapLinker& link) {
                                       if (!id.empty())
                                           static_cast<T&>(c).*m = Require<C>(at, link.Object(id));
                                   });
                           }});
        return *this;
    }
    // A list of components C, each on an object of the map given by id.
    template <class C> MapFields& ComponentList(std::string name, std::vector<tumblix::Ref<C>> T::*m) {
        fields_.push_back({std::move(name), [m](const ResourceReader& r, const std::set<std::string>& ids) {
                               std::vector<std::pair<std::string, std::string>> list; // field path, id
                               for (const ResourceReader& e : r.Elements())
                                   list.emplace_back(e.FieldPath(), detail::ReadId(e, ids, false));
                               return MapFieldApply([m, list](Component& c, const MapLinker& link) {
                                   auto& out = static_cast<T&>(c).*m;
                                   out.clear();
                                   for (const auto& [at, id] : list)
                                       out.push_back(Require<C>(at, link.Object(id)));
                               });
                           }});
        return *this;
    }

    // Any value with a reader of its own and a setter (private fields, values that need converting).
    template <class V>
    MapFields& Value(std::string name, std::function<V(const ResourceReader&)> read, Setter<V> set) {
        fields_.push_back(
            {std::move(name), [read, set](const ResourceReader& r, const std::set<std::string>&) {
                 V value = read(r);
                 return MapFieldApply(
                     [set, value](Component& c, const MapLinker&) { set(static_cast<T&>(c), value); });
             }});
        return *this;
    }
    // An object reference with a setter of its own; null in the file leaves the field alone.
    MapFields& ObjectSet(std::string name, Setter<GameObject*> set) {
        fields_.push_back({std::move(name), [set](const ResourceReader& r, const std::set<std::string>& ids) {
                               std::string id = detail::ReadId(r, ids, true);
                               return MapFieldApply([set, id](Component& c, const MapLinker& link) {
                                   if (!id.empty()) set(static_cast<T&>(c), link.Object(id));
                               });
                           }});
        return *this;
    }

    struct Field {
        std::string name;
        MapFieldParse parse;
    };
    const std::vector<Field>& fields() const { return fields_; }

private:
    template <class V> static Setter<V> Member(V T::*m) {
        return [m](T& t, V v) { t.*m = std::move(v); };
    }
    template <class C> static C* Require(const std::string& field, GameObject* g) {
        C* c = g->GetComponent<C>();
        if (!c) detail::FailMissingComponent(field, g->name(), detail::ComponentTypeLabel(typeid(C)));
        return c;
    }
    std::vector<Field> fields_;
};

class MapComponents {
public:
    struct Type {
        std::function<Component&(GameObject&)> add;
        std::map<std::string, MapFieldParse> fields;
    };

    // Registering a type name again replaces the earlier entry.
    template <class T>
    static void Register(const std::string& typeName,
                         const std::function<void(MapFields<T>&)>& describe = {}) {
        MapFields<T> table;
        if (describe) describe(table);
        Type type;
        type.add = [](GameObject& g) -> Component& { return g.AddComponent<T>(); };
        for (const auto& f : table.fields())
            type.fields[f.name] = f.parse;
        Add(typeName, std::move(type));
    }
    static bool IsRegistered(const std::string& typeName);
    static const Type* Find(const std::string& typeName);
    static std::vector<std::string> Names();

private:
    static void Add(const std::string& typeName, Type type);
};

} // namespace tumblix::game

/*
 * Keeps the process-wide table of component types a map may name, along with the non-template
 * helpers behind the header's field readers. Registration fills the table, and the map loader
 * looks types up in it while parsing. The helpers throw on bad input, so a caller never goes on
 * with a half-read value.
 */
#include "game/course/MapFormat.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace tumblix::game {
namespace {

// Created on first call, so a registration made during static initialization still finds a
// constructed table.
std::map<std::string, MapComponents::Type>& Registry() {
    static std::map<std::string, MapComponents::Type> r;
    return r;
}

} // namespace

namespace detail {

std::string ComponentTypeLabel(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    // A failed demangle falls back to the raw type name. On success the namespaces go:
    // tumblix::game::ObstaclePusher becomes ObstaclePusher.
    std::string full = status == 0 && name ? name.get() : type.name();
    size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

std::string ReadId(const ResourceReader& in, const std::set<std::string>& ids, bool allowNull) {
    if (allowNull && in.Json().is_null()) return "";
    std::string id = in.AsString(false);
    if (!ids.count(id)) in.Fail("no object \"" + id + "\" in the map");
    return id;
}

void FailMissingComponent(const std::string& field, const std::string& id, const std::string& type) {
    throw ResourceError("field \"" + field + "\": object \"" + id + "\" has no " + type);
}

Color ReadColor(const ResourceReader& in) {
    size_t n = in.Size();
    if (n != 3 && n != 4) in.Fail("expected [r, g, b] or [r, g, b, a]");
    Color c{in.At(0).AsFloat(0, 1), in.At(1).AsFloat(0, 1), in.At(2).AsFloat(0, 1), 1};
    if (n == 4) c.a = in.At(3).AsFloat(0, 1);
    return c;
}

} // namespace detail

bool MapComponents::IsRegistered(const std::string& typeName) {
    return Registry().count(typeName) > 0;
}

// The pointer survives later additions, because map nodes do not move; registering the same name
// again changes the entry it points to.
const MapComponents::Type* MapComponents::Find(const std::string& typeName) {
    auto it = Registry().find(typeName);
    return it == Registry().end() ? nullptr : &it->second;
}

std::vector<std::string> MapComponents::Names() {
    std::vector<std::string> out;
    for (const auto& [name, type] : Registry())
        out.push_back(name);
    return out;
}

void MapComponents::Add(const std::string& typeName, Type type) {
    Registry()[typeName] = std::move(type);
}

} // namespace tumblix::game

// Typed values of room and player properties and of remote-call arguments.
#pragma once

// GLM_FORCE_XYZW_ONLY comes with the target, as for the engine, so both see the same glm types.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tumblix {

// The same types as the engine's (engine/math/Types.h names them alike), without the engine.
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

// The alternatives' order is their wire tag; append only.
using PropertyValue = std::variant<int32_t, bool, float, std::string, std::vector<int32_t>, std::vector<bool>,
                                   std::vector<float>, std::vector<std::string>, std::vector<Vector3>>;

enum class ValueType : uint8_t {
    Int,
    Bool,
    Float,
    String,
    IntArray,
    BoolArray,
    FloatArray,
    StringArray,
    Vector3Array,
};
constexpr int kValueTypeCount = 9;

inline ValueType TypeOf(const PropertyValue& v) {
    return static_cast<ValueType>(v.index());
}
const char* ToString(ValueType type);

// Keys sorted, so a table's text form and wire form are the same on every machine.
using Properties = std::map<std::string, PropertyValue>;

// About the bytes a value or a table takes on the wire; what the server bounds stored tables by.
size_t WireBytes(const PropertyValue& value);
size_t WireBytes(const Properties& props);

// Readable forms for logs: `5`, `true`, `1.5`, `"text"`, `[1,2]`, `[(1,2,3)]`, `{"a":1,"b":true}`.
std::string ToText(const PropertyValue& value);
std::string ToText(const Properties& props);

// Typed lookups: the value when the key exists with that type, else null.
template <typename T> const T* Find(const Properties& props, const std::string& key) {
    auto it = props.find(key);
    return it == props.end() ? nullptr : std::get_if<T>(&it->second);
}

} // namespace tumblix

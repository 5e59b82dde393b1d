/*
 * Turns property values and whole tables into log text and estimates their size on the wire. Both
 * jobs visit the variant with a functor that has an overload for each alternative, and arrays come
 * back to the same functor one element at a time. The table versions walk the map and add each key
 * to what the value version returns. No state is kept between calls.
 */
#include "net/Value.h"

#include <cstdio>

namespace tumblix {
namespace {

// Quotes and backslashes get a backslash in front, so `a"b` becomes `"a\"b"` and the end of the
// string stays recognizable.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// %g keeps six significant digits and drops trailing zeros: 1.5 gives `1.5`, 1000000 gives
// `1e+06`. The text is for reading and may not restore the exact float.
std::string Number(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

template <typename T, typename F> std::string List(const std::vector<T>& items, F&& one) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += one(items[i]);
    }
    return out + "]";
}

struct TextOf {
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(float v) const { return Number(v); }
    std::string operator()(const std::string& v) const { return Quote(v); }
    std::string operator()(const std::vector<int32_t>& v) const { return List(v, TextOf{}); }
    std::string operator()(const std::vector<bool>& v) const {
        std::string out = "[";
        // vector<bool> packs its elements, so each one is cast to a real bool to select the bool
        // overload.
        for (size_t i = 0; i < v.size(); ++i)
            out += (i ? "," : "") + TextOf{}(static_cast<bool>(v[i]));
        return out + "]";
    }
    std::string operator()(const std::vector<float>& v) const { return List(v, TextOf{}); }
    std::string operator()(const std::vector<std::string>& v) const { return List(v, TextOf{}); }
    std::string operator()(const std::vector<Vector3>& v) const {
        return List(v, [](const Vector3& p) {
            return "(" + Number(p.x) + "," + Number(p.y) + "," + Number(p.z) + ")";
        });
    }
};

} // namespace

// A fixed 2 is added to every value's own size: the string "abc" counts 2 + 3 + 3 = 8, an array of
// two ints 2 + 3 + 10 = 15.
size_t WireBytes(const PropertyValue& value) {
    struct Size {
        size_t operator()(int32_t) const { return 5; }
        size_t operator()(bool) const { return 1; }
        size_t operator()(float) const { return 5; }
        size_t operator()(const std::string& v) const { return v.size() + 3; }
        size_t operator()(const std::vector<int32_t>& v) const { return 3 + 5 * v.size(); }
        size_t operator()(const std::vector<bool>& v) const { return 3 + v.size(); }
        size_t operator()(const std::vector<float>& v) const { return 3 + 4 * v.size(); }
        size_t operator()(const std::vector<std::string>& v) const {
            size_t n = 3;
            for (const auto& s : v)
                n += s.size() + 3;
            return n;
        }
        size_t operator()(const std::vector<Vector3>& v) const { return 3 + 12 * v.size(); }
    };
    return 2 + std::visit(Size{}, value);
}

size_t WireBytes(const Properties& props) {
    // An empty table counts 3. {"a": true} counts 3 + (1 + 1) + (2 + 1) = 8.
    size_t n = 3;
    for (const auto& [k, v] : props)
        n += k.size() + 1 + WireBytes(v);
    return n;
}

const char* ToString(ValueType type) {
    // Indexed by the enum's number, so the order must follow ValueType.
    static const char* const names[kValueTypeCount] = {"int",    "bool",    "float",    "string",   "int[]",
                                                       "bool[]", "float[]", "string[]", "vector3[]"};
    auto i = static_cast<size_t>(type);
    return i < kValueTypeCount ? names[i] : "unknown";
}

std::string ToText(const PropertyValue& value) {
    return std::visit(TextOf{}, value);
}

std::string ToText(const Properties& props) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : props) {
        if (!first) out += ',';
        first = false;
        out += Quote(key) + ":" + ToText(value);
    }
    return out + "}";
}

} // namespace tumblix

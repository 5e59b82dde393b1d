// Designer data: JSON assets under the assets folder, found by path without extension
// ("Costumize/Character" is assets/Costumize/Character.json), read into typed immutable objects that are
// validated when loaded and shared through one cache per path and type.
//
// A type T is loadable when it provides `static T FromJson(const ResourceReader& in)`; FromJson reads its
// fields through the reader, which throws ResourceError on the first bad one. Load then logs an error line
// naming the file and field, and returns null.
#pragma once

#include "engine/math/Types.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace tumblix {

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A position inside the asset being loaded, with its field path ("elements[2].price") for error lines.
// Valid only during FromJson. Ranges are inclusive. Optional fields take the fallback when the member is
// missing or null, but a present value of the wrong type or out of range is still an error.
class ResourceReader {
public:
    const nlohmann::json& Json() const { return *json_; }
    const std::string& FieldPath() const { return path_; }
    const std::string& ResourcePath() const;

    bool Has(std::string_view key) const;
    ResourceReader Field(std::string_view key) const;                // required member of this object
    ResourceReader At(size_t index) const;                           // required element of this array
    size_t Size() const;                                             // of this array
    std::vector<ResourceReader> Elements() const;                    // of this array
    std::vector<ResourceReader> Array(std::string_view key) const;   // elements of a required array member
    std::vector<ResourceReader> ArrayOr(std::string_view key) const; // empty when missing

    // This value, typed.
    int AsInt(int min = INT_MIN, int max = INT_MAX) const;
    float AsFloat(float min = -std::numeric_limits<float>::max(),
                  float max = std::numeric_limits<float>::max()) const;
    bool AsBool() const;
    std::string AsString(bool allowEmpty = true) const;
    Vector3 AsVector3() const; // [x, y, z]
    // This value as the path of another asset, resolved through the same cache; an error when it does not
    // load.
    template <class T> std::shared_ptr<const T> AsReference() const;

    // Members, typed.
    int Int(std::string_view key, int min = INT_MIN, int max = INT_MAX) const {
        return Field(key).AsInt(min, max);
    }
    int IntOr(std::string_view key, int fallback, int min = INT_MIN, int max = INT_MAX) const;
    float Float(std::string_view key, float min = -std::numeric_limits<float>::max(),
                float max = std::numeric_limits<float>::max()) const {
        return Field(key).AsFloat(min, max);
    }
    float FloatOr(std::string_view key, float fallback, float min = -std::numeric_limits<float>::max(),
                  float max = std::numeric_limits<float>::max()) const;
    bool Bool(std::string_view key) const { return Field(key).AsBool(); }
    bool BoolOr(std::string_view key, bool fallback) const;
    std::string String(std::string_view key, bool allowEmpty = true) const {
        return Field(key).AsString(allowEmpty);
    }
    std::string StringOr(std::string_view key, std::string_view fallback) const;
    Vector3 Vec3(std::string_view key) const { return Field(key).AsVector3(); }
    Vector3 Vec3Or(std::string_view key, const Vector3& fallback) const;

    // A member naming one of the given values by its name.
    template <class E>
    E Enum(std::string_view key, std::initializer_list<std::pair<std::string_view, E>> names) const;

    template <class T> std::shared_ptr<const T> Reference(std::string_view key) const {
        return Field(key).AsReference<T>();
    }
    // Null when the member is missing or null.
    template <class T> std::shared_ptr<const T> ReferenceOr(std::string_view key) const;

    // Fails the load at this position.
    [[noreturn]] void Fail(const std::string& message) const;

    struct Context;
    ResourceReader(const nlohmann::json& json, std::string path, const Context* context)
        : json_(&json), path_(std::move(path)), context_(context) {}

private:
    std::string Where(std::string_view key) const;
    std::string Describe() const;
    size_t EnumIndex(std::string_view key, const std::vector<std::string_view>& names) const;

    const nlohmann::json* json_;
    std::string path_;
    const Context* context_;
};

class Resources {
public:
    template <class T> static std::shared_ptr<const T> Load(std::string_view path);
    // Every asset directly in the folder, sorted by file name; assets that fail are logged and left out.
    template <class T> static std::vector<std::shared_ptr<const T>> LoadAll(std::string_view folder);
    // The raw document, cached like any other asset.
    static std::shared_ptr<const nlohmann::json> LoadJson(std::string_view path);

    // $TUMBLIX_ASSETS_DIR, else the build's assets folder, else "assets" next to the executable.
    static const std::filesystem::path& Root();
    // Replaces the root (tests); an empty path goes back to the default. Clears the cache.
    static void SetRoot(const std::filesystem::path& root);
    static void ClearCache();

    using Factory = std::function<std::shared_ptr<const void>(const ResourceReader&)>;
    static std::shared_ptr<const void> LoadErased(std::string_view path, std::type_index type,
                                                  const Factory& make);
    static std::vector<std::string> ListFolder(std::string_view folder);
};

template <class E>
E ResourceReader::Enum(std::string_view key,
                       std::initializer_list<std::pair<std::string_view, E>> names) const {
    std::vector<std::string_view> keys;
    for (const auto& n : names)
        keys.push_back(n.first);
    return std::data(names)[EnumIndex(key, keys)].second;
}

template <class T> std::shared_ptr<const T> ResourceReader::AsReference() const {
    std::string path = AsString(false);
    std::shared_ptr<const T> asset = Resources::Load<T>(path);
    if (!asset) Fail("asset \"" + path + "\" did not load");
    return asset;
}

template <class T> std::shared_ptr<const T> ResourceReader::ReferenceOr(std::string_view key) const {
    if (!Has(key)) return nullptr;
    return Reference<T>(key);
}

template <class T> std::shared_ptr<const T> Resources::Load(std::string_view path) {
    return std::static_pointer_cast<const T>(
        LoadErased(path, typeid(T), [](const ResourceReader& in) -> std::shared_ptr<const void> {
            return std::make_shared<const T>(T::FromJson(in));
        }));
}

template <class T> std::vector<std::shared_ptr<const T>> Resources::LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<const T>> assets;
    for (const std::string& path : ListFolder(folder))
        if (auto asset = Load<T>(path)) assets.push_back(std::move(asset));
    return assets;
}

} // namespace tumblix

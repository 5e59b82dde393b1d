// Asset files, their validation and the shared cache.
#include "engine/core/Resources.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace tumblix {

// What the readers of one load share. It lives on the stack of LoadErased next to the parsed
// document, and readers hold plain pointers to both, so a reader kept after the factory returns
// would dangle.
struct ResourceReader::Context {
    std::string resourcePath;
    std::filesystem::path file;
};

namespace {

using Key = std::pair<std::type_index, std::string>;

struct State {
    std::optional<std::filesystem::path> rootOverride;
    // The folder in use, chosen by the first call of Root and kept until SetRoot resets it.
    std::optional<std::filesystem::path> root;
    // Type-erased, with the type as part of the key, so the casts in Load and LoadJson get back
    // what was stored. One file read as two types makes two entries.
    std::map<Key, std::shared_ptr<const void>> cache;
    std::set<Key> loading; // guards against assets that reference themselves
};

State& S() {
    static State s;
    return s;
}

// Value text for error lines, cut to at most 40 bytes: 37 of the text and three dots.
std::string Shown(const nlohmann::json& j) {
    std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// Relative, inside the root, no extension games would not write.
bool ValidPath(std::string_view path, bool allowEmpty) {
    if (path.empty()) return allowEmpty;
    if (path.front() == '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The test is <= so that a trailing slash is seen: for "a/" the second round starts at 2, the
    // size, finds an empty part and rejects the path. For "a/b" start ends at 4 and the loop
    // stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        // Refusing ".." keeps the joined path from climbing out of the root; refusing "." and
        // empty parts also leaves one spelling per asset, and so one cache key.
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string Number(double x) {
    // Whole numbers print without decimals, 5.0 as "5". The 1e15 limit is tested before the cast,
    // so the value fits a long long. The float 0.1 goes on to the stream and prints as
    // 0.100000001.
    if (std::trunc(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
    std::ostringstream out;
    out << std::setprecision(9) << x;
    return out.str();
}

// Wording for the bounds a caller really set; a bound equal to the type's limit is left out. For
// ints, 0 to INT_MAX gives " >= 0" and 1 to 5 gives " in [1, 5]".
std::string Range(double min, double max, double lowest, double highest) {
    if (min == lowest && max == highest) return "";
    if (max == highest) return " >= " + Number(min);
    if (min == lowest) return " <= " + Number(max);
    return " in [" + Number(min) + ", " + Number(max) + "]";
}

} // namespace

const std::string& ResourceReader::ResourcePath() const {
    return context_->resourcePath;
}

// Path of a member for error lines: key "price" under "elements[2]" gives "elements[2].price",
// while at the top level the key stands alone.
std::string ResourceReader::Where(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string ResourceReader::Describe() const {
    return path_.empty() ? "the document" : "field \"" + path_ + "\"";
}

// The exception leaves the factory and is caught in LoadErased, which puts the file name in front
// and returns null.
void ResourceReader::Fail(const std::string& message) const {
    throw ResourceError(Describe() + ": " + message);
}

// A null member counts as absent, which is how the Or readers come to their fallback. A value that
// is not an object has no members and gives false without failing.
bool ResourceReader::Has(std::string_view key) const {
    if (!json_->is_object()) return false;
    auto it = json_->find(key);
    return it != json_->end() && !it->is_null();
}

// A null member passes here, unlike in Has, and fails only when it is read as a type. The returned
// reader points into the same document and copies no JSON.
ResourceReader ResourceReader::Field(std::string_view key) const {
    if (!json_->is_object()) Fail("expected an object, got " + Shown(*json_));
    auto it = json_->find(key);
    if (it == json_->end()) throw ResourceError("field \"" + Where(key) + "\": missing");
    return ResourceReader(*it, Where(key), context_);
}

size_t ResourceReader::Size() const {
    if (!json_->is_array()) Fail("expected an array, got " + Shown(*json_));
    return json_->size();
}

ResourceReader ResourceReader::At(size_t index) const {
    // Size fails first when this value is not an array, so the index is only compared with a real
    // length.
    if (index >= Size()) Fail("has no element " + std::to_string(index));
    return ResourceReader((*json_)[index], path_ + "[" + std::to_string(index) + "]", context_);
}

std::vector<ResourceReader> ResourceReader::Elements() const {
    std::vector<ResourceReader> out;
    size_t n = Size();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(At(i));
    return out;
}

std::vector<ResourceReader> ResourceReader::Array(std::string_view key) const {
    return Field(key).Elements();
}

std::vector<ResourceReader> ResourceReader::ArrayOr(std::string_view key) const {
    return Has(key) ? Array(key) : std::vector<ResourceReader>{};
}

// Accepts whole numbers written as floats, so 3.0 reads as 3 while 3.5 fails. A double holds every
// int exactly, so both kinds can share the range test at the end.
int ResourceReader::AsInt(int min, int max) const {
    std::string expected =
        "expected an integer" + Range(min, max, INT_MIN, INT_MAX) + ", got " + Shown(*json_);
    double value;
    if (json_->is_number_integer() || json_->is_number_unsigned()) {
        // Unsigned values are tested on their own before the read as int64_t, where one above the
        // signed range would turn negative.
        if (json_->is_number_unsigned() && json_->get<uint64_t>() > uint64_t(INT_MAX)) Fail(expected);
        if (!json_->is_number_unsigned() &&
            (json_->get<int64_t>() < INT_MIN || json_->get<int64_t>() > INT_MAX))
            Fail(expected);
        value = static_cast<double>(json_->get<int64_t>());
    } else if (json_->is_number_float() && std::trunc(json_->get<double>()) == json_->get<double>()) {
        value = json_->get<double>();
    } else {
        Fail(expected);
    }
    // Compared as double before the cast, so 1e12, a whole number too large for an int, fails here
    // and the cast stays in range.
    if (value < min || value > max) Fail(expected);
    return static_cast<int>(value);
}

float ResourceReader::AsFloat(float min, float max) const {
    float lowest = -std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::max();
    // Compared as double before narrowing, so 1e300 is refused even with the default bounds.
    // Integers are accepted too.
    if (!json_->is_number() || json_->get<double>() < min || json_->get<double>() > max)
        Fail("expected a number" + Range(min, max, lowest, highest) + ", got " + Shown(*json_));
    return static_cast<float>(json_->get<double>());
}

bool ResourceReader::AsBool() const {
    if (!json_->is_boolean()) Fail("expected true or false, got " + Shown(*json_));
    return json_->get<bool>();
}

std::string ResourceReader::AsString(bool allowEmpty) const {
    if (!json_->is_string()) Fail("expected a string, got " + Shown(*json_));
    if (!allowEmpty && json_->get_ref<const std::string&>().empty()) Fail("expected a non-empty string");
    return json_->get<std::string>();
}

Vector3 ResourceReader::AsVector3() const {
    if (!json_->is_array() || json_->size() != 3) Fail("expected [x, y, z], got " + Shown(*json_));
    // Each component goes through At, so a bad second one in "offset" is reported as "offset[1]".
    return Vector3(At(0).AsFloat(), At(1).AsFloat(), At(2).AsFloat());
}

// The range applies to a value in the file only; the fallback is returned unchecked and may lie
// outside it, for instance -1 for "not set".
int ResourceReader::IntOr(std::string_view key, int fallback, int min, int max) const {
    return Has(key) ? Int(key, min, max) : fallback;
}
float ResourceReader::FloatOr(std::string_view key, float fallback, float min, float max) const {
    return Has(key) ? Float(key, min, max) : fallback;
}
bool ResourceReader::BoolOr(std::string_view key, bool fallback) const {
    return Has(key) ? Bool(key) : fallback;
}
std::string ResourceReader::StringOr(std::string_view key, std::string_view fallback) const {
    return Has(key) ? String(key) : std::string(fallback);
}
Vector3 ResourceReader::Vec3Or(std::string_view key, const Vector3& fallback) const {
    return Has(key) ? Vec3(key) : fallback;
}

// The index is the position in names, which Enum uses on its own list, so both must have the same
// order. The match is exact, including case, and the first of two equal names wins.
size_t ResourceReader::EnumIndex(std::string_view key, const std::vector<std::string_view>& names) const {
    ResourceReader field = Field(key);
    std::string value = field.AsString();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == value) return i;
    std::string list;
    for (std::string_view n : names)
        list += (list.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    field.Fail("expected one of " + list + ", got " + Shown(*field.json_));
}

// The choice is made once, so a later change of the environment variable has no effect until
// SetRoot is called. An empty variable counts as unset, and its folder is not checked for
// existence.
const std::filesystem::path& Resources::Root() {
    State& s = S();
    if (!s.root) {
        std::error_code ec;
        if (s.rootOverride) {
            s.root = *s.rootOverride;
        } else if (const char* env = std::getenv("TUMBLIX_ASSETS_DIR"); env && *env) {
            s.root = env;
#ifdef TUMBLIX_DEFAULT_ASSETS_DIR
        } else if (std::filesystem::is_directory(TUMBLIX_DEFAULT_ASSETS_DIR, ec)) {
            s.root = TUMBLIX_DEFAULT_ASSETS_DIR;
#endif
        } else {
            // On Linux this link names the running executable. The folder is not checked here; if
            // it is absent, loads report their files as not found.
            s.root = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "assets";
        }
    }
    return *s.root;
}

void Resources::SetRoot(const std::filesystem::path& root) {
    State& s = S();
    s.rootOverride = root.empty() ? std::nullopt : std::optional(root);
    s.root.reset();
    // Keys hold the asset path without the root, so entries from the old folder would otherwise
    // answer for the new one.
    s.cache.clear();
}

// Assets already handed out live on through their shared pointers; the next load reads the file
// again and makes a separate object.
void Resources::ClearCache() {
    S().cache.clear();
}

// Goes from path check to cache, to file, to parsed document, to factory. Each failure logs an
// error and returns null, and none is cached, so a later call tries again.
std::shared_ptr<const void> Resources::LoadErased(std::string_view path, std::type_index type,
                                                  const Factory& make) {
    State& s = S();
    if (!ValidPath(path, false)) {
        Debug::LogError("Resources: invalid asset path \"" + std::string(path) + "\"");
        return nullptr;
    }
    Key key{type, std::string(path)};
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    // If A references B and B references A, the factory of B asks for A while A is still in
    // loading. That inner load returns null, B fails on its reference, and then A fails on B.
    if (s.loading.count(key)) {
        Debug::LogError("Resources: \"" + key.second + "\" refers back to itself through its references");
        return nullptr;
    }
    ResourceReader::Context context{key.second, Root() / (key.second + ".json")};
    const std::filesystem::path& file = context.file;
    std::string error;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Debug::LogError("Resources: cannot load \"" + key.second + "\": " + file.string() + " not found");
        return nullptr;
    }
    std::optional<std::string> text = ReadFile(file, &error);
    if (!text) {
        Debug::LogError("Resources: cannot load \"" + key.second + "\": " + error);
        return nullptr;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        Debug::LogError("Resources: " + file.string() + ": malformed JSON: " + e.what());
        return nullptr;
    }
    // Has to be erased on both ways out below; a key left behind after a failure would make each
    // later load look like a cycle.
    s.loading.insert(key);
    std::shared_ptr<const void> asset;
    try {
        asset = make(ResourceReader(document, "", &context));
    } catch (const std::exception& e) {
        s.loading.erase(key);
        Debug::LogError("Resources: " + file.string() + ": " + e.what());
        return nullptr;
    }
    s.loading.erase(key);
    // Stored only once the factory has returned, so nested loads cannot get a half-built asset.
    s.cache[key] = asset;
    return asset;
}

std::shared_ptr<const nlohmann::json> Resources::LoadJson(std::string_view path) {
    return std::static_pointer_cast<const nlohmann::json>(
        LoadErased(path, typeid(nlohmann::json), [](const ResourceReader& in) -> std::shared_ptr<const void> {
            // Copies the document, since the parsed one ends with the call of LoadErased.
            return std::make_shared<const nlohmann::json>(in.Json());
        }));
}

// Returns paths that Load accepts: "Items/" gives entries such as "Items/Sword". An empty folder
// name means the root itself. Subfolders are not searched.
std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    if (!ValidPath(folder, true)) {
        Debug::LogError("Resources: invalid asset folder \"" + std::string(folder) + "\"");
        return {};
    }
    std::filesystem::path dir = Root() / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        Debug::LogError("Resources: no asset folder \"" + std::string(folder) + "\" at " + dir.string());
        return {};
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json" && entry.is_regular_file(ec))
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting gives LoadAll the same order on each run.
    std::sort(names.begin(), names.end());
    for (std::string& n : names)
        n = folder.empty() ? n : std::string(folder) + "/" + n;
    return names;
}

} // namespace tumblix

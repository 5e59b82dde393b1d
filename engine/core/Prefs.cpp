// Preferences in one JSON object; entries of types this class does not write are kept as they are.
#include "engine/core/Prefs.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace tumblix {
namespace {

// Load replaces the whole Store with a fresh one, so values, path and the blocked flag change
// together.
struct Store {
    // Stays a JSON object throughout: Load accepts only a parsed object and DeleteAll assigns an
    // empty one, so lookup and insertion by key work.
    nlohmann::json values = nlohmann::json::object();
    bool loaded = false;
    // The file the values came from: another data folder (a test's, a new run's) means other preferences.
    std::filesystem::path path;
    // Set when a file that did not parse could not be moved aside: saving would destroy it.
    bool blocked = false;
};

Store& Data() {
    static Store store;
    return store;
}

void Load() {
    Store& s = Data();
    s = Store{};
    // Set before the early returns below, together with the path, so a missing or unreadable file
    // counts as loaded and is not tried again on each lookup.
    s.loaded = true;
    std::filesystem::path path = Prefs::FilePath();
    s.path = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    std::string error;
    std::optional<std::string> text = ReadFile(path, &error);
    if (!text) {
        Debug::LogError("Prefs: " + error + "; going on with empty preferences");
        return;
    }
    // The false turns off parse exceptions; malformed text gives a discarded value, which fails
    // the is_object test and reaches the handling below.
    nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_object()) {
        s.values = std::move(parsed);
        return;
    }
    std::string why = parsed.is_discarded() ? "does not parse as JSON" : "is not a JSON object";
    std::optional<std::filesystem::path> aside = KeepAside(path, &error);
    if (aside) {
        Debug::LogError("Prefs: " + path.string() + " " + why + "; kept aside as " + aside->string() +
                        "; going on with empty preferences");
    } else {
        s.blocked = true;
        Debug::LogError("Prefs: " + path.string() + " " + why + " and " + error +
                        "; going on with empty preferences that will not be saved over it");
    }
}

// Loads on first use and again whenever the data folder has changed, so the path is compared on
// each access.
nlohmann::json& Values() {
    if (!Data().loaded || Data().path != Prefs::FilePath()) Load();
    return Data().values;
}

// The pointer leads into the store and holds only until the next change or load. An entry holding
// JSON null is still found, so HasKey reports it.
const nlohmann::json* Find(std::string_view key) {
    nlohmann::json& v = Values();
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

// Memory is changed first and the save result is dropped, so later reads see the new value even
// when the write failed.
void Set(std::string_view key, nlohmann::json value) {
    Values()[std::string(key)] = std::move(value);
    Prefs::Save();
}

} // namespace

std::filesystem::path Prefs::FilePath() {
    return DataFolder::Path() / "prefs.json";
}

void Prefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    // Widening to double is exact, and the value is written as a JSON float (5 becomes 5.0), which
    // GetFloat requires.
    Set(key, static_cast<double>(value));
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    const nlohmann::json* v = Find(key);
    if (!v) return defaultValue;
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for them
    // as well, so this case comes first. An entry of 3000000000 exceeds 2147483647 and gives the
    // default instead of wrapping to a negative int.
    if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        return u <= uint64_t(std::numeric_limits<int>::max()) ? static_cast<int>(u) : defaultValue;
    }
    if (v->is_number_integer()) {
        auto i = v->get<int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()
                   ? static_cast<int>(i)
                   : defaultValue;
    }
    return defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    const nlohmann::json* v = Find(key);
    return v && v->is_number_float() ? static_cast<float>(v->get<double>()) : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    const nlohmann::json* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

bool Prefs::HasKey(std::string_view key) {
    return Find(key) != nullptr;
}

void Prefs::DeleteKey(std::string_view key) {
    nlohmann::json& v = Values();
    auto it = v.find(key);
    if (it == v.end()) return;
    v.erase(it);
    Save();
}

void Prefs::DeleteAll() {
    Values() = nlohmann::json::object();
    Save();
}

bool Prefs::Save() {
    std::filesystem::path path = FilePath();
    // Has to run before the blocked test: it may load the file of a new data folder, which sets or
    // clears that flag.
    const nlohmann::json& v = Values();
    if (Data().blocked) {
        Debug::LogError("Prefs: not saving over " + path.string() + ", which did not parse");
        return false;
    }
    std::string error;
    // Strings that are not valid UTF-8 get replacement characters; the default handler would throw
    // here.
    std::string text = v.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!WriteFileAtomic(path, text, &error)) {
        Debug::LogError("Prefs: " + error);
        return false;
    }
    return true;
}

void Prefs::Reload() {
    Load();
}

} // namespace tumblix

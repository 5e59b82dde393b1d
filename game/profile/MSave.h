// Keeps a record as compact 7-bit ASCII JSON in "<key>.data" in the persistent data folder. The game keeps
// one: the profile, under "playerData".
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SaveUtility {

// A record type T is stored through `ordered_json ToJson(const T&)` and
// `void FromJson(const json&, T&, const std::string& source)`, found beside T.
class MSave {
public:
    // Replaces the file whole through a flushed temporary file, so a kill mid-save leaves the old one.
    // False, with an error line, when it could not be written; the record in memory is untouched.
    template <class T> static bool SaveData(const T& data, const std::string& key) {
        return WriteText(key, Bytes(data));
    }
    // The exact bytes SaveData writes for the record.
    template <class T> static std::string Bytes(const T& data) {
        return ToAscii(ToJson(data).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    // The record stored under key, laid over a new T. With no file, defaultData is written and returned.
    // None when the file exists but holds no record: it is then renamed aside (an error line says where),
    // and the caller goes on as with no file.
    template <class T> static std::optional<T> LoadData(T defaultData, const std::string& key) {
        if (!FileExists(key)) {
            SaveData(defaultData, key);
            return defaultData;
        }
        std::optional<nlohmann::json> json = ReadObject(key);
        if (!json) return std::nullopt;
        T record;
        std::vector<std::string> replaced;
        FromJson(*json, record, key, &replaced);
        Dropped(*json, nlohmann::json(ToJson(record)), "", replaced);
        if (!replaced.empty()) KeepCopy(key, replaced);
        return record;
    }

    // True when the profile file exists.
    static bool Exist();

    static std::filesystem::path PathOf(const std::string& key);

    // Each character outside ASCII (a UTF-8 sequence, or a stray byte) becomes one '?'.
    static std::string ToAscii(std::string_view utf8);

private:
    static constexpr const char* dyrectory = "playerData";

    static bool FileExists(const std::string& key);
    // The keys of stored objects that the record's form has no place for, added to out.
    static void Dropped(const nlohmann::json& stored, const nlohmann::json& record, const std::string& path,
                        std::vector<std::string>& out);
    // Before a save writes over what the load could not keep: a copy of the file, and a line naming both.
    static void KeepCopy(const std::string& key, const std::vector<std::string>& fields);
    static bool WriteText(const std::string& key, const std::string& text);
    static std::optional<nlohmann::json> ReadObject(const std::string& key);
};

} // namespace SaveUtility

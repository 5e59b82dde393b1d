// Key-value preferences (int, float, string), kept in "prefs.json" in the data folder and written
// atomically on every change.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tumblix {

class Prefs {
public:
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    // A missing key, or one holding another type, reads as the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // False (and an error line) when the file could not be written; the values stay in memory.
    static bool Save();
    // Reads the file again from the current data folder.
    static void Reload();
    static std::filesystem::path FilePath();
};

} // namespace tumblix

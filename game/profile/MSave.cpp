/*
 * Stores a profile as ASCII JSON text in the data folder, one file per key. WriteText reduces the
 * text and replaces the file; ReadObject returns a JSON object or nothing, and puts a file it
 * cannot use aside so that a later save does not overwrite it. Dropped and KeepCopy work as a
 * pair: the first lists stored fields that a record lacks, the second copies the file and logs
 * that list.
 */
#include "game/profile/MSave.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace SaveUtility {
namespace {

void KeepAsideAndReport(const std::filesystem::path& path, const std::string& why) {
    std::string error;
    if (auto aside = tumblix::KeepAside(path, &error))
        tumblix::Debug::LogError("Profile " + path.string() + " " + why + "; kept aside as " +
                                 aside->string() + "; going on as with no profile");
    else
        tumblix::Debug::LogError("Profile " + path.string() + " " + why + "; " + error +
                                 "; going on as with no profile");
}

} // namespace

std::filesystem::path MSave::PathOf(const std::string& key) {
    return tumblix::DataFolder::Path() / (key + ".data");
}

bool MSave::Exist() {
    // The member is used as a key, so PathOf still adds the folder and the extension.
    return FileExists(dyrectory);
}

bool MSave::FileExists(const std::string& key) {
    std::error_code ec;
    // The error_code form does not throw; a failed check reads as no file.
    return std::filesystem::exists(PathOf(key), ec);
}

// Puts one question mark in place of each character outside ASCII, not one per byte: the bytes C3
// A9 give a single mark, since the lead byte sets continuation to 1 and the next byte is
// swallowed. A continuation byte with no lead before it gets its own mark.
std::string MSave::ToAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    int continuation = 0;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            continuation = 0;
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xC0) == 0x80 && continuation > 0) {
            --continuation;
        } else {
            continuation = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            out.push_back('?');
        }
    }
    return out;
}

bool MSave::WriteText(const std::string& key, const std::string& text) {
    std::filesystem::path path = PathOf(key);
    std::string error;
    // Other characters are lost here for good, so text that must keep them has to arrive already
    // escaped.
    if (tumblix::WriteFileAtomic(path, ToAscii(text), &error)) return true;
    tumblix::Debug::LogError("Profile not saved: " + error);
    return false;
}

std::optional<nlohmann::json> MSave::ReadObject(const std::string& key) {
    std::filesystem::path path = PathOf(key);
    std::string error;
    std::optional<std::string> bytes = tumblix::ReadFile(path, &error);
    if (!bytes) {
        KeepAsideAndReport(path, "cannot be read (" + error + ")");
        return std::nullopt;
    }
    // The parser rejects malformed UTF-8, so a damaged byte inside a string costs one character
    // and not the whole profile. Here the replacement is per byte: C3 A9 gives two marks.
    for (char& c : *bytes)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    // The last argument turns exceptions off; bad or empty text comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded()) {
        KeepAsideAndReport(path, bytes->empty() ? "is empty" : "is not valid JSON");
        return std::nullopt;
    }
    if (!json.is_object()) {
        KeepAsideAndReport(path, "does not hold a JSON object");
        return std::nullopt;
    }
    return json;
}

// Stored {"a":{"b":1,"c":2}} against a record {"a":{"b":5}} adds "a.c". Values are not compared
// and arrays are not entered. A missing object is listed once, without its children.
void MSave::Dropped(const nlohmann::json& stored, const nlohmann::json& record, const std::string& path,
                    std::vector<std::string>& out) {
    if (!stored.is_object() || !record.is_object()) return;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const std::string at = path.empty() ? it.key() : path + "." + it.key();
        auto kept = record.find(it.key());
        if (kept == record.end()) {
            out.push_back(at);
        } else {
            Dropped(*it, *kept, at, out);
        }
    }
}

// The file stays in place and a copy goes beside it, since the profile was readable and remains in
// use.
void MSave::KeepCopy(const std::string& key, const std::vector<std::string>& fields) {
    std::string names;
    for (const std::string& f : fields)
        names += (names.empty() ? "\"" : ", \"") + f + "\"";
    const std::filesystem::path path = PathOf(key);
    std::string error;
    if (auto copy = tumblix::CopyAside(path, &error))
        tumblix::Debug::LogError("Profile " + path.string() + ": " + names +
                                 " could not be kept; the file as it was is kept as " + copy->string());
    else
        tumblix::Debug::LogError("Profile " + path.string() + ": " + names + " could not be kept, and " + error);
}

} // namespace SaveUtility

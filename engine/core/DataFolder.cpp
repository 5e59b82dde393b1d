// The persistent data folder.
#include "engine/core/DataFolder.h"
#include "engine/core/Files.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace tumblix {
namespace {

// An empty path means that no override is set.
std::filesystem::path& OverridePath() {
    static std::filesystem::path path;
    return path;
}

// Empty until Path() has resolved the folder; afterwards it holds the answer for later calls.
std::optional<std::filesystem::path>& Current() {
    static std::optional<std::filesystem::path> path;
    return path;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset, so the next choice gets its turn.
    return v && *v ? v : nullptr;
}

std::filesystem::path Home() {
    if (const char* home = Env("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::filesystem::current_path();
}

// Works on the text of the path, so the folder need not exist yet; if the working directory can't
// be read, the path is used as given.
std::filesystem::path Absolute(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    return ec ? p : a.lexically_normal();
}

} // namespace

void DataFolder::Override(const std::filesystem::path& path) {
    OverridePath() = path.empty() ? path : Absolute(path);
    // Makes the next Path() resolve and create the folder again. It also ends the life of the path
    // that earlier Path() calls returned by reference.
    Current().reset();
}

std::filesystem::path DataFolder::Resolve() {
    if (!OverridePath().empty()) return OverridePath();
    if (const char* dir = Env("TUMBLIX_DATA_DIR")) return Absolute(dir);
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "tumblix";
    return Home() / ".local" / "share" / "tumblix";
}

const std::filesystem::path& DataFolder::Path() {
    if (!Current()) {
        // Stored before the folder is created, so a failure is not retried or logged again on each
        // call. The removal of leftover temporaries likewise runs once per resolved folder, before
        // the caller gets the path.
        Current() = Resolve();
        std::error_code ec;
        std::filesystem::create_directories(*Current(), ec);
        if (ec || !std::filesystem::is_directory(*Current()))
            Debug::LogError("DataFolder: cannot create " + Current()->string() + ": " +
                            (ec ? ec.message() : std::string("not a folder")));
        else if (const size_t stale = RemoveStaleTemporaries(*Current()))
            Debug::Log("DataFolder: removed " + std::to_string(stale) +
                       " temporary files left by writes that never finished");
    }
    return *Current();
}

} // namespace tumblix

// The persistent data folder: $TUMBLIX_DATA_DIR, else $XDG_DATA_HOME/tumblix, else ~/.local/share/tumblix,
// or the folder given by --data-dir.
#pragma once

#include <filesystem>

namespace tumblix {

class DataFolder {
public:
    // Replaces the folder for the rest of the run (--data-dir, tests); an empty path goes back to the
    // environment.
    static void Override(const std::filesystem::path& path);
    // The folder, created on first use; a folder that cannot be created is logged once and still returned,
    // so the writes that follow fail with their own errors.
    static const std::filesystem::path& Path();
    // Where the folder would be, from the override or the environment, without touching the disk.
    static std::filesystem::path Resolve();
};

} // namespace tumblix

/*
 * Resolves an image id to an existing file by trying a fixed order of folders and extensions; the
 * first match wins.
 */
#include "engine/render/ImageFiles.h"

#include "engine/core/Resources.h"

#include <cstdlib>

namespace tumblix {

std::filesystem::path ImageFiles::GeneratedRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("TUMBLIX_GENERATED_DIR"); env && *env) return env;
#ifdef TUMBLIX_DEFAULT_GENERATED_DIR
    return TUMBLIX_DEFAULT_GENERATED_DIR;
#else
    return {};
#endif
}

std::filesystem::path ImageFiles::Locate(const std::string& id) {
    namespace fs = std::filesystem;
    if (id.empty()) return {};
    const fs::path direct(id);
    fs::path bases[3] = {direct, Resources::Root() / direct, {}};
    if (const fs::path generated = GeneratedRoot(); !generated.empty() && direct.is_relative())
        bases[2] = generated / direct;
    for (const fs::path& base : bases) {
        if (base.empty()) continue;
        // The id as written is tried before the added extensions, in one folder before the next.
        for (const char* ext : {"", ".png", ".jpg"}) {
            fs::path p = base;
            p += ext;
            std::error_code ec;
            // The error code overload treats a failed lookup as no file instead of throwing.
            if (fs::is_regular_file(p, ec)) return p;
        }
    }
    return {};
}

} // namespace tumblix

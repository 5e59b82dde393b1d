// Where the file of an image id ("Icons/Gold") is: an absolute path, or a PNG/JPEG under the resources
// root, then under the generated-images root (pictures a build step draws from designer data).
#pragma once

#include <filesystem>
#include <string>

namespace tumblix {

class ImageFiles {
public:
    // Empty when no file is there.
    static std::filesystem::path Locate(const std::string& id);
    // $TUMBLIX_GENERATED_DIR, else the build's generated folder.
    static std::filesystem::path GeneratedRoot();
};

} // namespace tumblix

// Every image id the designer data names ("Icons/MainBody_00", ...) resolves to a picture: a file under
// assets/ or one the build drew from the costume pieces, so that no tile falls back to a white square.
#include "engine/core/Resources.h"
#include "engine/render/ImageFiles.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <stb/stb_image.h>
#include <string>

namespace tumblix {
namespace {

namespace fs = std::filesystem;

void Collect(const nlohmann::json& j, std::set<std::string>& ids) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.rfind("Icons/", 0) == 0) ids.insert(s);
    } else if (j.is_structured()) {
        for (const auto& v : j)
            Collect(v, ids);
    }
}

TEST(IconsTest, EveryIconTheAssetsNameHasAPicture) {
    std::set<std::string> ids;
    for (const auto& entry : fs::recursive_directory_iterator(Resources::Root())) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        Collect(nlohmann::json::parse(in, nullptr, false), ids);
    }
    ASSERT_GT(ids.size(), 50u); // the costume catalogue alone names 45
    for (const char* costume : {"Icons/MainBody_00", "Icons/Tails_05", "Icons/Character_02", "Icons/Chest_Epic"})
        EXPECT_TRUE(ids.contains(costume)) << costume;
    for (const std::string& id : ids) {
        const fs::path file = ImageFiles::Locate(id);
        ASSERT_FALSE(file.empty()) << id << " has no picture under " << Resources::Root() << " or "
                                   << ImageFiles::GeneratedRoot();
        int w = 0, h = 0, n = 0;
        EXPECT_TRUE(stbi_info(file.c_str(), &w, &h, &n)) << file;
        EXPECT_GE(w, 32) << file;
    }
}

TEST(IconsTest, ADrawnCostumeIconIsNotBlank) {
    // The piece alone on a tile of its rarity: many colours, opaque in the middle.
    const fs::path file = ImageFiles::Locate("Icons/Eyes_03");
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    std::set<unsigned> colours;
    for (int i = 0; i < w * h; ++i)
        colours.insert(static_cast<unsigned>(px[i * 4] << 16 | px[i * 4 + 1] << 8 | px[i * 4 + 2]));
    const unsigned char* mid = px + ((h / 2) * w + w / 2) * 4;
    EXPECT_EQ(mid[3], 255);
    EXPECT_FALSE(mid[0] > 240 && mid[1] > 240 && mid[2] > 240); // not white
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 50u);
}

} // namespace
} // namespace tumblix

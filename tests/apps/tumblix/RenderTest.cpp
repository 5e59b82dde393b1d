// The real client in a window under Xvfb: screenshots of the render-check scene, read back pixel by pixel.
#include "apps/tumblix/RenderCheckScene.h"
#include "apps/tumblix/ViewCheckScenes.h"

#include <array>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tumblix::apps {
namespace {

namespace fs = std::filesystem;

struct ClientRun {
    int exitCode = -1;
    std::string output;
};

ClientRun Client(const std::string& prefix, const std::string& args, const fs::path& dir) {
    const fs::path log = dir / "client.log";
    // Leaks inside the GL driver and fontconfig are not ours to report.
    const std::string cmd = "cd '" + dir.string() + "' && " + prefix + " env ASAN_OPTIONS=detect_leaks=0 " +
                            std::string(TUMBLIX_CLIENT) + " --data-dir '" + (dir / "data").string() + "' " +
                            args + " >'" + log.string() + "' 2>&1";
    ClientRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::array<int, 3> At(int x, int y) const {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    // How many pixels inside the rectangle satisfy the test.
    template <class F> int Count(PixelRect r, F test) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tumblix-render-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A scene's frame, as the window shows it (the render-check scene's third by default); `output` gets
    // the client's log.
    Picture Shot(const std::string& scene = kRenderCheckScene, int frames = 3, std::string* output = nullptr) {
        const fs::path png = dir / (scene + ".png");
        const ClientRun r =
            Client(std::string(TUMBLIX_XVFB_RUN) + " -a -s '-screen 0 1280x720x24'",
                   "--scene " + scene + " --frames " + std::to_string(frames) + " --screenshot '" + png.string() + "'",
                   dir);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        if (output) *output = r.output;
        Picture p;
        int n = 0;
        unsigned char* px = stbi_load(png.c_str(), &p.width, &p.height, &n, 4);
        if (!px) {
            ADD_FAILURE() << "no screenshot: " << r.output;
            return p;
        }
        p.rgba.assign(px, px + p.width * p.height * 4);
        stbi_image_free(px);
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
        return p;
    }

    fs::path dir;
};

bool Near(std::array<int, 3> c, std::array<int, 3> want, int tolerance = 6) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[i] - want[i]) > tolerance) return false;
    return true;
}

TEST_F(RenderTest, ARedBoxInFrontOfTheCameraIsRedAtTheCentre) {
    const Picture p = Shot();
    ASSERT_FALSE(p.rgba.empty());
    EXPECT_TRUE(Near(p.At(kBoxCentreX, kBoxCentreY), {255, 0, 0}));
    EXPECT_TRUE(Near(p.At(5, 710), {51, 51, 51})); // the camera's background elsewhere
}

TEST_F(RenderTest, AButtonIsDrawnInItsRectangleWithItsColour) {
    const Picture p = Shot();
    ASSERT_FALSE(p.rgba.empty());
    const std::array<int, 3> blue{kButtonRgb[0], kButtonRgb[1], kButtonRgb[2]};
    const PixelRect r = kButtonRect;
    EXPECT_EQ(p.Count(r, [&](auto c) { return Near(c, blue); }), r.width * r.height);
    // Not beyond it.
    EXPECT_FALSE(Near(p.At(r.x - 2, r.y + r.height / 2), blue));
    EXPECT_FALSE(Near(p.At(r.x + r.width + 2, r.y + r.height / 2), blue));
    EXPECT_FALSE(Near(p.At(r.x + r.width / 2, r.y + r.height + 2), blue));
}

TEST_F(RenderTest, ATextLeavesDarkPixelsInsideItsLabel) {
    const Picture p = Shot();
    ASSERT_FALSE(p.rgba.empty());
    auto dark = [](auto c) { return c[0] < 80 && c[1] < 80 && c[2] < 80; };
    const PixelRect r = kLabelRect;
    const int inked = p.Count(r, dark);
    EXPECT_GT(inked, 300);                        // a 40 px word leaves plenty of ink
    EXPECT_LT(inked, r.width * r.height / 2);     // on a white panel
    const PixelRect left{r.x, r.y, 20, r.height}; // centred: the margins stay white
    EXPECT_EQ(p.Count(left, dark), 0);
}

TEST_F(RenderTest, AHiddenRendererDrawsNothing) {
    const Picture p = Shot();
    ASSERT_FALSE(p.rgba.empty());
    auto green = [](auto c) { return c[1] > 100 && c[0] < 100; };
    EXPECT_EQ(p.Count(kHiddenRect, green), 0);       // its renderer disabled
    EXPECT_EQ(p.Count(kHiddenParentRect, green), 0); // its parent inactive
}

// The show map's views, each frozen at its moment (see ViewCheckScenes.h).
constexpr std::array<int, 3> kSky{48, 76, 120}; // the camera's background
bool Sky(std::array<int, 3> c) {
    return Near(c, kSky, 8);
}
bool Yellow(std::array<int, 3> c) {
    return c[0] > 200 && c[1] > 200 && c[2] < 100; // the course's moving platforms
}
constexpr PixelRect kWhole{0, 0, 1280, 720};
constexpr PixelRect kLowerHalf{0, 360, 1280, 360};

TEST_F(RenderTest, MidwayThroughTheIntroTheWindowShowsTheCourseFromTheIntrosPath) {
    std::string gameplayLog, introLog;
    const Picture gameplay = Shot(kGameplayCheckScene, 90, &gameplayLog);
    const Picture intro = Shot(kIntroCheckScene, 300, &introLog);
    ASSERT_FALSE(gameplay.rgba.empty());
    ASSERT_FALSE(intro.rgba.empty());
    EXPECT_NE(gameplayLog.find("view check: ready; camera 'OrbitCamera'"), std::string::npos) << gameplayLog;
    EXPECT_NE(introLog.find("view check: ready; camera 'IntroCamera'"), std::string::npos) << introLog;

    int differ = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            differ += Near(gameplay.At(x, y), intro.At(x, y), 30) ? 0 : 1;
    EXPECT_GT(differ, 1280 * 720 / 4) << "not the gameplay view";
    // From above: the course's sections lie across the picture with the sky between them, its yellow
    // platforms large; from behind the grid the ground fills the lower half and the course is a strip.
    EXPECT_GT(intro.Count(kWhole, Yellow), 1280 * 720 / 30);
    EXPECT_LT(gameplay.Count(kWhole, Yellow), 1280 * 720 / 100);
    EXPECT_GT(intro.Count(kLowerHalf, Sky), 1280 * 360 / 4);
    EXPECT_LT(gameplay.Count(kLowerHalf, Sky), 1280 * 360 / 5);
}

TEST_F(RenderTest, TheCheckpointZoomNarrowsTheDrawnView) {
    std::string log;
    const Picture gameplay = Shot(kGameplayCheckScene, 90);
    const Picture zoom = Shot(kZoomCheckScene, 90, &log);
    ASSERT_FALSE(gameplay.rgba.empty());
    ASSERT_FALSE(zoom.rgba.empty());
    const std::string key = "field of view ";
    const auto at = log.find(key);
    ASSERT_NE(at, std::string::npos) << log;
    const float fov = std::stof(log.substr(at + key.size()));
    EXPECT_LT(fov, 57) << "the zoom's narrowest";
    // The far end of the course, straight ahead: as wide as the narrower view makes it.
    const PixelRect row{0, 350, 1280, 1};
    const int before = row.width - gameplay.Count(row, Sky);
    const int after = row.width - zoom.Count(row, Sky);
    ASSERT_GT(before, 100);
    const float expected = std::tan(30 * 3.14159265f / 180) / std::tan(fov / 2 * 3.14159265f / 180);
    EXPECT_NEAR(static_cast<float>(after) / static_cast<float>(before), expected, 0.03f);
}

TEST_F(RenderTest, ACameraAtATranslucentGatesFaceStillSeesTheCourseAndTheSkyUntinted) {
    std::string log;
    const Picture p = Shot(kGateCheckScene, 90, &log);
    ASSERT_FALSE(p.rgba.empty());
    EXPECT_NE(log.find("view check: ready"), std::string::npos) << log;
    const PixelRect sky{200, 40, 880, 200};
    EXPECT_GT(p.Count(sky, [](auto c) { return Near(c, kSky, 10); }), sky.width * sky.height * 95 / 100);
    EXPECT_GT(p.Count(kWhole, Yellow), 1280 * 720 / 50) << "the course ahead, in its colours";
}

TEST_F(RenderTest, WithoutADisplayTheClientSaysToRunHeadless) {
    const ClientRun r = Client("env -u DISPLAY -u WAYLAND_DISPLAY", "--frames 1", dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

} // namespace
} // namespace tumblix::apps

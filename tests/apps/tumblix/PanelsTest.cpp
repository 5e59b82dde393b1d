// The real client in a window under Xvfb, driven to each menu panel: its screenshot and what its UI drew
// (labels and images with their boxes, as the client reports them) show the panel readable: its title and
// no stale one, texts clear of the icons beside them, no image drawn white for want of a file, and a
// scrolled strip clipped to its frame.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    // Edges are half-open: a box at x 0 with width 10 and one at x 10 touch but do not overlap.
    // Inside, in contrast, accepts shared edges.
    bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool Inside(const Box& o) const { return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h; }
};

// One line of the client's UI report. For a text, what holds the words shown; for an image, the
// tests read an image id from it.
struct Drawn {
    bool text = false;
    std::string path, what;
    bool missing = false;
    Box box;
    int px = 0;
    std::array<float, 4> color{};
    // Rec. 709 weights, so green counts most. The thresholds in the tests take the colour channels
    // as running from 0 to 1.
    float Luma() const { return 0.2126f * color[0] + 0.7152f * color[1] + 0.0722f * color[2]; }
};

std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.path << " '" << d.what << "' at " << d.box.x << "," << d.box.y << " " << d.box.w << "x"
              << d.box.h;
}

struct Screen {
    // Stays -1 when the command did not exit normally, so it can't be taken for success.
    int exitCode = -1;
    std::string log;
    std::vector<Drawn> drawn;
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    // The pointers lead into drawn, so the Screen has to outlive them and its list must not
    // change.
    std::vector<const Drawn*> Under(const std::string& prefix, bool text) const {
        std::vector<const Drawn*> out;
        for (const Drawn& d : drawn)
            if (d.text == text && d.path.rfind(prefix, 0) == 0) out.push_back(&d);
        return out;
    }
    // Gives the first match in report order, or null when nothing was drawn at the path. Tests use
    // null as proof that an element is off screen, and have to assert on it before reading a
    // field.
    const Drawn* At(const std::string& path, bool text) const {
        for (const Drawn& d : drawn)
            if (d.text == text && d.path == path) return &d;
        return nullptr;
    }
    std::array<int, 3> Pixel(int x, int y) const {
        // Rows from the top, 4 bytes a pixel: (2, 1) on a 1280-wide shot starts at byte (1280 + 2)
        // * 4 = 5128. Nothing is range-checked, so callers make sure the picture loaded and the
        // point lies in it.
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2]};
    }
};

constexpr const char* kTitle = "Canvas/TopBar/BackButton/MenuTitle";
constexpr const char* kTopBar = "Canvas/TopBar/";
const std::vector<std::string> kPanelNames = {"Customize", "BattlePass", "Settings", "DailyChest",
                                              "Shop",      "Inventory",  "Spin",     "Lobby"};

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's files.
        dir = fs::temp_directory_path() / ("tumblix-panels-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The client from the boot scene, pressing `clicks` in order, then its screenshot and report.
    Screen Run(const std::vector<std::string>& clicks, const std::string& extra = "") {
        const fs::path png = dir / "shot.png", report = dir / "ui.jsonl", log = dir / "client.log";
        // Some tests run the client several times in one folder; without this, a later run would
        // start from the saved data of the one before.
        fs::remove_all(dir / "data");
        // A client that hangs is ended after 100 seconds with a non-zero status, which the exit
        // check below reports. The screen size matches the width expected there. The extra text
        // goes in unquoted so that it can carry several arguments.
        std::string cmd = "cd '" + dir.string() + "' && timeout 100 " + TUMBLIX_XVFB_RUN +
                          " -a -s '-screen 0 1280x720x24' env ASAN_OPTIONS=detect_leaks=0 " + TUMBLIX_CLIENT +
                          " --data-dir '" + (dir / "data").string() + "' --frames 3000 --screenshot '" +
                          png.string() + "' --ui-report '" + report.string() + "' " + extra;
        for (const std::string& c : clicks)
            cmd += " --ui-click '" + c + "'";
        cmd += " >'" + log.string() + "' 2>&1";
        Screen s;
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked.
        s.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream ss;
        ss << std::ifstream(log).rdbuf();
        s.log = ss.str();
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line);
            Drawn d;
            d.text = j.at("kind") == "text";
            d.path = j.at("path");
            d.what = j.at("text");
            // This and px may be absent from a line and then take their defaults; the other fields
            // are required, and at() throws without them.
            d.missing = j.value("missing", false);
            const auto& b = j.at("box");
            d.box = {b[0], b[1], b[2], b[3]};
            d.px = j.value("px", 0);
            for (int i = 0; i < 4; ++i)
                d.color[static_cast<std::size_t>(i)] = j.at("color")[static_cast<std::size_t>(i)];
            s.drawn.push_back(d);
        }
        int n = 0;
        // Asking for 4 channels fixes the layout Pixel relies on, whatever the PNG holds. If
        // loading fails, width stays 0 and the width check fails.
        if (unsigned char* px = stbi_load(png.c_str(), &s.width, &s.height, &n, 4)) {
            s.rgba.assign(px, px + s.width * s.height * 4);
            stbi_image_free(px);
        }
        // These are EXPECT checks because gtest's ASSERT macros can't be used in a function that
        // returns a value. A test therefore goes on after a failed run, and the log is printed
        // with the failure.
        EXPECT_EQ(s.exitCode, 0) << s.log;
        EXPECT_FALSE(s.drawn.empty()) << s.log;
        EXPECT_EQ(s.width, 1280) << s.log;
        // Sits in the shared runner so that each panel test also checks for images without a file.
        for (const Drawn& d : s.drawn)
            EXPECT_FALSE(d.missing) << "drawn white for want of its image: " << d;
        return s;
    }

    // The top bar names `title` and no other panel.
    static void ExpectTitle(const Screen& s, const std::string& title) {
        const Drawn* t = s.At(kTitle, true);
        // Ends this helper only; the calling test carries on.
        ASSERT_NE(t, nullptr) << "no title drawn";
        EXPECT_EQ(t->what, title);
        EXPECT_GE(t->px, 20);
        // Looks at all texts in the bar, since At would return just the first one drawn at the
        // title's path and could miss a second title on top of it.
        for (const Drawn* d : s.Under(kTopBar, true))
            for (const std::string& other : kPanelNames)
                if (other != title) {
                    EXPECT_NE(d->what, other) << "a stale title: " << *d;
                }
    }

    fs::path dir;
};

// Each panel opened after another was opened and closed: the header names the panel on screen only.
TEST_F(PanelsTest, EachPanelShowsItsOwnTitleAfterAnotherWasClosed) {
    struct Case {
        std::string before, open, title;
    };
    const Case cases[] = {
        {"OpenSettings", "OpenCustomize", "Customize"},
        {"OpenCustomize", "OpenBattlePass", "BattlePass"},
        {"OpenBattlePass", "OpenSettings", "Settings"},
        {"OpenSpin", "OpenDailyChest", "DailyChest"},
    };
    for (const Case& c : cases) {
        // Names the panel in failures raised inside the helper, which would otherwise look alike
        // for all cases.
        SCOPED_TRACE(c.open);
        ExpectTitle(Run({c.before, "BackButton", c.open}), c.title);
    }
}

TEST_F(PanelsTest, BackToTheMainScreenLeavesNoPanelTitleInTheHeader) {
    const Screen s = Run({"OpenCustomize", "BackButton"});
    // The title element must not be drawn at all; the loop then looks for a panel name left
    // elsewhere in the bar.
    EXPECT_EQ(s.At(kTitle, true), nullptr);
    for (const Drawn* d : s.Under(kTopBar, true))
        for (const std::string& name : kPanelNames)
            EXPECT_NE(d->what, name) << *d;
    // The name field reads light on its dark box, in a type near the name label's.
    const Drawn* field = s.At("Canvas/TopBar/NameField", true);
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->px, 18);
    // White has a luma of 1, a mid grey of 0.5 would fail.
    EXPECT_GT(field->Luma(), 0.7f);
    // The reward offer: its drawn reward's icon beside its amount text, apart.
    const Drawn* icon = s.At("Canvas/Main/RewardOffer/Icon", false);
    const Drawn* amount = s.At("Canvas/Main/RewardOffer/Amount", true);
    // Both pointers are read below, so a missing element has to stop the test here.
    ASSERT_TRUE(icon && amount);
    EXPECT_FALSE(icon->what.empty());
    EXPECT_FALSE(icon->box.Overlaps(amount->box)) << *icon << " / " << *amount;
}

TEST_F(PanelsTest, TheCustomizationGridShowsDrawnIconsTabsThatFitAndAPriceClearOfItsIcon) {
    // Body tab, the ad-unlocked element: "Get Free" with the ad icon.
    const Screen s = Run({"OpenCustomize", "Tab0_MainBody", "Canvas/Customize/Content#3"});
    ExpectTitle(s, "Customize");
    int icons = 0;
    for (const Drawn* d : s.Under("Canvas/Customize/Content/", false))
        if (d->path.ends_with("/Icon")) {
            ++icons;
            EXPECT_TRUE(d->what.starts_with("Icons/MainBody_")) << *d;
        }
    // An exact count, so a grid that drew no icons can't pass by skipping the loop's check.
    EXPECT_EQ(icons, 8);
    for (const Drawn* t : s.Under("Canvas/Customize/Tab", true)) {
        // Cutting the last part off the label's path gives its parent, the tab, whose own image
        // serves as the frame the words must fit.
        const std::string tab = t->path.substr(0, t->path.rfind('/'));
        const Drawn* frame = s.At(tab, false);
        ASSERT_NE(frame, nullptr) << tab;
        EXPECT_TRUE(t->box.Inside(frame->box)) << *t << " overflows " << *frame;
    }
    const Drawn* price = s.At("Canvas/Customize/Price", true);
    const Drawn* ads = s.At("Canvas/Customize/IconAds", false);
    ASSERT_TRUE(price && ads);
    EXPECT_EQ(price->what, "Get Free");
    EXPECT_FALSE(price->box.Overlaps(ads->box)) << *price << " / " << *ads;
}

TEST_F(PanelsTest, TheWheelsIconsStayClearOfItsLabels) {
    const Screen s = Run({"OpenSpin"});
    ExpectTitle(s, "Spin");
    const auto icons = s.Under("Canvas/Spin/Wheel/Circle/Pieces/", false);
    const auto texts = s.Under("Canvas/Spin/Wheel/Circle/Pieces/", true);
    // The counts come first because with an empty list the loops below would compare nothing and
    // pass.
    EXPECT_EQ(icons.size(), 8u);
    EXPECT_GE(texts.size(), 8u);
    // Compares each icon with all labels, not just its own, so a label running into a neighbouring
    // piece is caught too.
    for (const Drawn* i : icons)
        for (const Drawn* t : texts)
            EXPECT_FALSE(i->box.Overlaps(t->box)) << *i << " / " << *t;
}

TEST_F(PanelsTest, TheChestResultShowsTheDrawnIconAndItsName) {
    // A chest from the shop's ad offer, opened in the inventory.
    const Screen s = Run({"OpenShop", "Chest0", "BackButton", "OpenInventory", "Tile0",
                          "Canvas/Inventory/Details/Open", "see:Canvas/Inventory/Result"});
    const Drawn* image = s.At("Canvas/Inventory/Result/Image", false);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->what.empty());
    std::vector<const Drawn*> words;
    // The close button's caption is left out, as it would satisfy the check below even if the
    // result named nothing.
    for (const Drawn* t : s.Under("Canvas/Inventory/Result/", true))
        if (t->path != "Canvas/Inventory/Result/Close/Text") words.push_back(t);
    ASSERT_FALSE(words.empty()) << "the result names nothing";
    for (const Drawn* t : words) {
        EXPECT_GE(t->px, 20) << *t;
        EXPECT_FALSE(t->box.Overlaps(image->box)) << *t;
    }
}

TEST_F(PanelsTest, TheShopsScrolledStripIsClippedToItsFrame) {
    const Screen s = Run({"OpenShop"});
    ExpectTitle(s, "Shop");
    const Drawn* frame = s.At("Canvas/Shop/Strip", false);
    ASSERT_NE(frame, nullptr);
    int inside = 0;
    // Takes texts and images alike, since either could stick out of the frame.
    for (const Drawn& d : s.drawn)
        if (d.path.starts_with("Canvas/Shop/Strip/Content/")) {
            ++inside;
            EXPECT_TRUE(d.box.Inside(frame->box)) << d;
        }
    // Guards against a strip that drew little or nothing, for which the loop would pass unnoticed.
    EXPECT_GT(inside, 6);
    // The offers running on past the frame's right edge leave the backdrop there.
    ASSERT_FALSE(s.rgba.empty());
    // Five pixels right of the frame, at half its height: a frame at 100,200 of 800x300 gives the
    // point 905,350.
    const int x = frame->box.x + frame->box.w + 5, y = frame->box.y + frame->box.h / 2;
    // The reference comes from the same column, five rows above the bottom edge, so a backdrop
    // that changes from left to right does not upset the comparison.
    const auto backdrop = s.Pixel(x, s.height - 5), right = s.Pixel(x, y);
    // Allows each channel to differ by 6 of 255, which leaves room for slight shading but not for
    // an offer drawn there.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(right[static_cast<std::size_t>(i)], backdrop[static_cast<std::size_t>(i)], 6);
}

TEST_F(PanelsTest, TheConnectionDialogReadsInALargeTypeAndDarkOnItsButton) {
    // Nothing listens on port 9: the sign-in fails.
    const Screen s = Run({"see:ConnectionError"}, "--server 127.0.0.1:9");
    const Drawn* message = s.At("Canvas/ConnectionError/Message", true);
    const Drawn* retry = s.At("Canvas/ConnectionError/Retry/Text", true);
    const Drawn* button = s.At("Canvas/ConnectionError/Retry", false);
    const Drawn* panel = s.At("Canvas/ConnectionError", false);
    ASSERT_TRUE(message && retry && button && panel) << s.log;
    EXPECT_GE(message->px, 20);
    EXPECT_TRUE(message->box.Inside(panel->box)) << *message;
    EXPECT_GE(retry->px, 20);
    // Together with the button's lower bound of 0.6, this keeps text and background at least 0.3
    // apart in luma.
    EXPECT_LT(retry->Luma(), 0.3f);
    EXPECT_GT(button->Luma(), 0.6f);
}

} // namespace

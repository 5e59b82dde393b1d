// Opening links (recorded, bounded, bad links refused) and the platform the game asks about.
#include "engine/core/Application.h"
#include "tests/support/EngineTest.h"

#include <string>

using namespace tumblix;

namespace {

class ApplicationTest : public tumblix::testing::EngineTest {};

TEST_F(ApplicationTest, LinksAreRecordedAndBadOnesRefused) {
    struct Case {
        std::string url;
        bool opens;
    };
    // In the last case the explicit length 21 takes the 20 characters up to the final slash plus
    // the zero byte, which a plain literal would have cut off.
    const Case cases[] = {
        {"https://www.instagram.com/tumblix", true},
        {"", false},
        {"https://example.com/a b", false},             // would split into two arguments
        {"https://example.com/\nInjected line", false}, // would forge a log line
        {std::string("https://example.com/\0x", 21), false},
    };
    LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(Application::OpenURL(c.url), c.opens) << c.url;
    EXPECT_EQ(Application::OpenedURLs(), std::vector<std::string>{"https://www.instagram.com/tumblix"});
    EXPECT_EQ(log.Count(LogLevel::Error), 4);
    // The error for a refused link must not repeat its raw text, or the line break in it would
    // reach the log.
    EXPECT_FALSE(log.Contains("Injected"));

    // Only the newest links are kept. With a limit of 10, this would open numbers 0 to 12 and
    // leave 3 to 12, pushing out the link recorded above as well.
    for (size_t i = 0; i < Application::kOpenedUrlsKept + 3; ++i)
        Application::OpenURL("https://example.com/" + std::to_string(i));
    ASSERT_EQ(Application::OpenedURLs().size(), Application::kOpenedUrlsKept);
    EXPECT_EQ(Application::OpenedURLs().front(), "https://example.com/3");
    EXPECT_EQ(Application::OpenedURLs().back(),
              "https://example.com/" + std::to_string(Application::kOpenedUrlsKept + 2));
}

TEST_F(ApplicationTest, PlatformIsSetForARunAndResetWithTheEngine) {
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    Application::SetPlatform(RuntimePlatform::Android);
    // Gives the reset below a recorded link to clear.
    Application::OpenURL("https://example.com");
    EXPECT_STREQ(ToString(Application::platform()), "Android");
    EXPECT_STREQ(ToString(RuntimePlatform::IPhonePlayer), "IPhonePlayer");
    Engine::Reset();
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
    EXPECT_TRUE(Application::OpenedURLs().empty());
}

} // namespace

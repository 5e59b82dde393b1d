#include "tests/support/EngineTest.h"

#include "engine/core/DataFolder.h"
#include "engine/core/Random.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace tumblix::testing {

std::vector<std::string>& Trace::Lines() {
    static std::vector<std::string> lines;
    return lines;
}

std::filesystem::path MakeTempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    std::random_device rd;
    auto dir =
        std::filesystem::temp_directory_path() / ("tumblix-" + tag + "-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(counter++) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

void EngineTest::SetUp() {
    Engine::Reset();
    clock = std::make_shared<ManualClock>();
    Engine::SetClock(clock);
    // The shared generator is seeded from the clock at start: a test that draws without seeding would
    // pass or fail with the time it ran at.
    Random::InitState(1);
    dataDir = MakeTempDir("test");
    DataFolder::Override(dataDir);
    Trace::Clear();
}

void EngineTest::TearDown() {
    Engine::Reset();
    Trace::Clear();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    DataFolder::Override({});
}

} // namespace tumblix::testing

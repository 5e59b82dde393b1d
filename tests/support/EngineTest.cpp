#include "tests/support/EngineTest.h"

#include "engine/core/DataFolder.h"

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

// Test fixture: a fresh engine on a manual clock, and a temporary data folder (the persistent data folder
// for the test's duration) removed afterwards.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tumblix::testing {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<ManualClock> clock;
    std::filesystem::path dataDir;
};

// A shared event record for lifecycle tests: "name:Event" lines in call order.
struct Trace {
    static std::vector<std::string>& Lines();
    static void Add(const std::string& line) { Lines().push_back(line); }
    static void Clear() { Lines().clear(); }
};

// A unique, empty temporary folder.
std::filesystem::path MakeTempDir(const std::string& tag);

} // namespace tumblix::testing

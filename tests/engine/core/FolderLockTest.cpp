// The folder lock: one holder at a time, a refusal that names the folder and the holder, and a folder free
// again once the holder lets go.
#include "engine/core/FolderLock.h"
#include "tests/engine/core/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tumblix;

TEST(FolderLock, OneHolderAtATimeAndTheRefusalNamesFolderAndHolder) {
    test::TempFolder dir;
    std::string error;
    std::optional<FolderLock> first = FolderLock::Acquire(dir.Path(), &error);
    ASSERT_TRUE(first) << error;
    // A second open file of the same lock file is refused, in this process as in another.
    EXPECT_FALSE(FolderLock::Acquire(dir.Path(), &error));
    EXPECT_EQ(error, "the data folder " + dir.Path().string() + " is in use by another tumblix client (process " +
                         std::to_string(::getpid()) + ")");
    first.reset();
    EXPECT_TRUE(FolderLock::Acquire(dir.Path(), &error)) << "free again once the holder let go";
}

TEST(FolderLock, AFolderThatCannotHoldTheFileIsAClearError) {
    std::string error;
    EXPECT_FALSE(FolderLock::Acquire("/nonexistent-folder-of-tumblix-tests", &error));
    EXPECT_NE(error.find("cannot open /nonexistent-folder-of-tumblix-tests/tumblix.lock"), std::string::npos)
        << error;
}

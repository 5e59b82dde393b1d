#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Plain : tumblix::Object {};

// Set up before main, so destroyed at exit after anything main itself first made (the handle table too).
std::unique_ptr<Plain> outlivesMain;

// A process that exits with objects still alive (an error path that skips the engine's reset) destroys them
// among the statics; their slots must still be released into a live table (the sanitizer build aborts on a
// write into a freed one).
TEST(HandleTableTest, AnObjectDestroyedAtExitReleasesItsSlotIntoALiveTable) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        outlivesMain = std::make_unique<Plain>();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace

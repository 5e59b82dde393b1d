// One real process: the client is killed with SIGKILL after the credit was saved and before the store heard
// of the completion; the next start gets the purchase again and the gems are in the profile once.
#include "engine/core/Files.h"
#include "game/profile/MSave.h"
#include "game/profile/PlayerJson.h"
#include "sdk/store/Store.h"
#include "tests/support/EngineTest.h"

#include <csignal>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tumblix;

struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child Spawn(const std::filesystem::path& dataDir, bool buy) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(PURCHASE_CLIENT, PURCHASE_CLIENT, dataDir.c_str(), buy ? "--buy-and-hold" : nullptr,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// The child's output until it holds `line` (empty: until it closes); gives up after a generous limit.
std::string ReadUntil(int fd, const std::string& line) {
    std::string text;
    for (int waited = 0; waited < 60000 && (line.empty() || text.find(line) == std::string::npos);) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready == 0) {
            waited += 100;
            continue;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

int GemsInFile(const std::filesystem::path& dir) {
    auto bytes = ReadFile(dir / "playerData.data");
    return bytes ? nlohmann::json::parse(*bytes)["walletData"]["gemAmount"].get<int>() : -1;
}

std::size_t UnfinishedInFile(const std::filesystem::path& dir) {
    auto bytes = ReadFile(dir / store::Purchasing::UnfinishedFileName());
    return bytes ? nlohmann::json::parse(*bytes).size() : 0;
}

TEST(PurchaseProcessTest, KilledBetweenSaveAndCompletionTheGemsAreCreditedOnce) {
    const auto dir = tumblix::testing::MakeTempDir("purchase");
    ::setenv("TUMBLIX_STORE_KEY", "process-test-key", 1);

    Child first = Spawn(dir, true);
    ASSERT_GT(first.pid, 0);
    const std::string out = ReadUntil(first.out, "held");
    ASSERT_NE(out.find("held"), std::string::npos) << out;
    kill(first.pid, SIGKILL);
    int status = 0;
    waitpid(first.pid, &status, 0);
    close(first.out);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(GemsInFile(dir), 1000);
    EXPECT_EQ(UnfinishedInFile(dir), 1u); // the store never heard that it was complete

    Child second = Spawn(dir, false);
    ASSERT_GT(second.pid, 0);
    const std::string again = ReadUntil(second.out, "");
    waitpid(second.pid, &status, 0);
    close(second.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(again.find("gems 1000"), std::string::npos) << again;
    EXPECT_EQ(GemsInFile(dir), 1000);
    EXPECT_EQ(UnfinishedInFile(dir), 0u);

    ::unsetenv("TUMBLIX_STORE_KEY");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace

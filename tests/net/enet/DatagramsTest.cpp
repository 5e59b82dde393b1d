// Batched sends and reads on real UDP sockets over loopback.
#include "net/enet/Datagrams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tumblix;

namespace {

struct Socket {
    int fd = -1;
    sockaddr_in address{};

    Socket() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int room = 1 << 20; // as far as the system allows
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof address;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &n), 0);
    }
    ~Socket() { close(fd); }

    // Everything waiting, oldest first.
    std::vector<std::string> ReadAll() const {
        std::vector<std::string> got;
        char buffer[8192];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) >= 0;)
            got.emplace_back(buffer, static_cast<size_t>(n));
        return got;
    }
    void SendTo(const Socket& to, const std::string& bytes) const {
        ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to.address),
                         sizeof to.address),
                  static_cast<ssize_t>(bytes.size()));
    }
};

std::string Text(int i) {
    return "datagram " + std::to_string(i);
}

// Each datagram goes as a header piece and a body piece, as ENet hands them over.
void Add(SendBatch& batch, const sockaddr_in& to, const std::string& bytes) {
    std::string head = bytes.substr(0, 3), body = bytes.substr(3);
    const iovec pieces[2] = {{head.data(), head.size()}, {body.data(), body.size()}};
    EXPECT_EQ(batch.Add(to, pieces, 2), bytes.size());
}

} // namespace

// More datagrams than one call takes, to several receivers (so that no receive queue overflows), with
// datagrams the kernel refuses (port 0) first, on a call boundary and last: every other one arrives, whole and
// in order, and only the refused ones are counted lost.
TEST(DatagramsTest, ABatchSendsEveryDatagramInOrderAcrossCallsAndLosesOnlyTheRefused) {
    Socket sender;
    std::vector<Socket> receivers(16);
    sockaddr_in nowhere = receivers[0].address;
    nowhere.sin_port = 0;
    const int count = static_cast<int>(2 * SendBatch::kPerCall + 50);
    const std::vector<int> refusedAt = {0, static_cast<int>(SendBatch::kPerCall), count - 1};
    SendBatch batch(sender.fd);
    std::vector<std::vector<std::string>> expected(receivers.size());
    for (int i = 0; i < count; ++i) {
        if (std::find(refusedAt.begin(), refusedAt.end(), i) != refusedAt.end()) {
            Add(batch, nowhere, Text(i));
            continue;
        }
        Add(batch, receivers[i % receivers.size()].address, Text(i));
        expected[i % receivers.size()].push_back(Text(i));
    }
    EXPECT_EQ(batch.size(), static_cast<size_t>(count));
    EXPECT_EQ(batch.Send(), refusedAt.size());
    EXPECT_EQ(batch.size(), 0u);
    for (size_t r = 0; r < receivers.size(); ++r)
        EXPECT_EQ(receivers[r].ReadAll(), expected[r]) << "receiver " << r;

    // The emptied batch starts afresh.
    Add(batch, receivers[0].address, "again");
    EXPECT_EQ(batch.Send(), 0u);
    EXPECT_EQ(receivers[0].ReadAll(), std::vector<std::string>{"again"});
}

// Reads several batches' worth in order with the sender's address; a datagram too large is a failed read that
// loses only itself; a dry socket reads as nothing waiting.
TEST(DatagramsTest, ReadAheadGivesEveryDatagramInOrderAndACutOneFailsAlone) {
    Socket reader, sender;
    ReadAhead ahead(reader.fd, 64);
    char buffer[64];
    sockaddr_in from{};
    EXPECT_EQ(ahead.Next(from, buffer, sizeof buffer), 0);

    const int count = static_cast<int>(2 * ReadAhead::kSlots + 10), cutAt = 70;
    for (int i = 0; i < count; ++i)
        sender.SendTo(reader, i == cutAt ? std::string(65, 'x') : Text(i));
    for (int i = 0; i < count; ++i) {
        const int n = ahead.Next(from, buffer, sizeof buffer);
        if (i == cutAt) {
            EXPECT_EQ(n, -1);
            continue;
        }
        ASSERT_GT(n, 0) << i;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), Text(i));
        EXPECT_EQ(from.sin_port, sender.address.sin_port);
        EXPECT_EQ(from.sin_addr.s_addr, sender.address.sin_addr.s_addr);
        // All were waiting, so each batch came full and ends on a multiple of its slots.
        EXPECT_EQ(ahead.Pending(), (i + 1) % ReadAhead::kSlots != 0 && i + 1 < count) << i;
    }
    EXPECT_EQ(ahead.Next(from, buffer, sizeof buffer), 0);
    EXPECT_FALSE(ahead.Pending());

    // A reader with less room than the datagram gets its start.
    sender.SendTo(reader, "0123456789");
    EXPECT_EQ(ahead.Next(from, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
}

// Load generator for the backend-front benchmark: N kept-alive HTTP clients, each alternating a sign-in with
// its kept credentials and a day check, as fast as the server answers them. Clients are spread over loopback
// addresses (127.21.x.y), eight per address, so a per-address cap meets them as it meets real players.
// Usage: bench_backend_load prepare DB PLAYERS TOKENS   signs PLAYERS up in the database DB (before the
//                                                       server opens it) and writes their credentials to TOKENS
//        bench_backend_load run PORT TOKENS SECONDS     loads the server; prints the answers per second
#include "net/backend/Backend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Player {
    std::string id, token;
};

// One client with at most one request under way: out holds the request, of which the first sent
// bytes have gone, and in gathers the reply. The index picks the client's Player and loopback
// address, and is what epoll hands back to find this entry.
struct Conn {
    int fd = -1;
    int index = 0;
    bool signIn = true; // the next request's kind
    std::string out, in;
    std::size_t sent = 0;
    Clock::time_point started;
};

// The counters run from the start of the load, warm-up included. Run subtracts a snapshot of them
// for the rates, but empties latencyMs instead.
struct Stats {
    long signIns = 0, dayChecks = 0, refused = 0, drops = 0, connects = 0;
    std::vector<double> latencyMs;
};

// Writes one "id token" line per player, the form Run reads back with >>. A file that can not be
// opened gives exit code 1.
int Prepare(const char* db, int players, const char* tokens) {
    tumblix::Backend backend(tumblix::BackendConfig{db, 4096, {}});
    std::ofstream out(tokens);
    for (int i = 0; i < players; ++i) {
        const tumblix::BackendCredentials c = backend.SignUpAnonymous();
        out << c.playerId << ' ' << c.token << '\n';
    }
    return out ? 0 : 1;
}

// The body is built before the head is finished because Content-Length needs its size; a day
// check's "{}" gives 2.
std::string Request(const Player& p, bool signIn) {
    std::string body, head;
    if (signIn) {
        body = "{\"playerId\":\"" + p.id + "\",\"token\":\"" + p.token + "\"}";
        head = "POST /v1/auth/anonymous HTTP/1.1\r\n";
    } else {
        body = "{}";
        head = "POST /v1/cloud/HasPassedDay HTTP/1.1\r\nAuthorization: Bearer " + p.token + "\r\n";
    }
    return head + "Host: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Starts a connection without waiting for it to complete, and registers it with epoll. On failure
// of socket or connect, fd is left at -1, which the event loop skips.
int Connect(int epoll, Conn& c, int port) {
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (c.fd < 0) return -1;
    const int one = 1;
    // Without this the kernel may hold back a small write while earlier data is unacknowledged,
    // and that wait would show up in the latencies.
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl((127u << 24) | (21u << 16) | static_cast<unsigned>(c.index / 8 + 1));
    bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect normally answers EINPROGRESS; the first EPOLLOUT then tells that the
    // socket can be written.
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0 && errno != EINPROGRESS) {
        close(c.fd);
        c.fd = -1;
        return -1;
    }
    epoll_event ev{};
    // Edge-triggered: readiness is reported when it changes, not for as long as it lasts. The
    // reader must therefore drain the socket until EAGAIN, or bytes left behind could wait without
    // a new event.
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u32 = static_cast<uint32_t>(c.index);
    epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &ev);
    return 0;
}

// Length of a whole reply at the front of in (0: not whole yet), its status, and whether it closes.
std::size_t WholeReply(const std::string& in, int& status, bool& closes) {
    const auto end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::string head = in.substr(0, end);
    // Header names may come in any case, so the head is lowered once and both searches below use
    // lower-case text.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
    // The status follows the 9 characters of "http/1.1 ".
    status = std::atoi(head.c_str() + 9);
    closes = head.find("connection: close") != std::string::npos;
    // A reply with no Content-Length counts as having no body and ends at its blank line.
    std::size_t length = 0;
    if (const auto at = head.find("content-length:"); at != std::string::npos)
        length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    // With the head ending at 100 and a length of 20 the reply is whole at 124 bytes; at 123 this
    // still gives 0 and the caller waits for more.
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

int Run(int port, const char* tokens, double seconds) {
    std::vector<Player> players;
    std::ifstream in(tokens);
    for (Player p; in >> p.id >> p.token;)
        players.push_back(p);
    // Sized once and not resized afterwards, so the indexes stored in epoll keep naming the right
    // client.
    std::vector<Conn> conns(players.size());
    const int epoll = epoll_create1(0);
    Stats stats;
    for (std::size_t i = 0; i < conns.size(); ++i) {
        conns[i].index = static_cast<int>(i);
        if (Connect(epoll, conns[i], port) == 0) ++stats.connects;
    }
    // Prepares the next request and starts its latency clock, but sends nothing. The bytes go out
    // on an EPOLLOUT event, or by the direct send after a reply.
    auto Begin = [&](Conn& c) {
        c.out = Request(players[static_cast<std::size_t>(c.index)], c.signIn);
        c.sent = 0;
        c.in.clear();
        c.started = Clock::now();
    };
    // Replaces the socket and prepares a request of the same kind as before, since signIn is not
    // touched. The old descriptor leaves epoll before it is closed, while its number still names
    // it. The request waits for the new socket's EPOLLOUT.
    auto Reconnect = [&](Conn& c) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        ++stats.drops;
        if (Connect(epoll, c, port) == 0) ++stats.connects;
        Begin(c);
    };
    for (Conn& c : conns)
        Begin(c);
    // The first second is a warm-up whose answers stay out of the rates and latencies.
    const auto warm = Clock::now() + std::chrono::seconds(1);
    const auto end = warm + std::chrono::duration<double>(seconds);
    Stats atWarm;
    bool warmed = false;
    std::vector<epoll_event> events(1024);
    char buf[16384];
    while (Clock::now() < end) {
        if (!warmed && Clock::now() >= warm) {
            // Rates are later taken as totals minus this snapshot. Latencies can not be subtracted
            // that way, so the samples so far are dropped.
            atWarm = stats;
            stats.latencyMs.clear();
            warmed = true;
        }
        // The 50 ms limit lets the loop look at the clock again even when no socket has news.
        const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 50);
        for (int e = 0; e < n; ++e) {
            Conn& c = conns[events[static_cast<std::size_t>(e)].data.u32];
            if (c.fd < 0) continue;
            const uint32_t what = events[static_cast<std::size_t>(e)].events;
            // Sends what is left of the request, so a partial write carries on from sent. EAGAIN
            // is no failure: the next writable edge brings the loop back here.
            if ((what & EPOLLOUT) && c.sent < c.out.size()) {
                const ssize_t w = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (w > 0) c.sent += static_cast<std::size_t>(w);
                else if (errno != EAGAIN) {
                    Reconnect(c);
                    // The remaining event bits belong to the socket just closed, not to its
                    // replacement.
                    continue;
                }
            }
            if (what & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) {
                bool gone = false;
                while (true) {
                    const ssize_t r = recv(c.fd, buf, sizeof buf, 0);
                    if (r > 0) c.in.append(buf, static_cast<std::size_t>(r));
                    else {
                        // Zero is an orderly close by the server. The flag is only noted here,
                        // because a whole reply may have arrived just before the close and must
                        // still be counted.
                        gone = r == 0 || errno != EAGAIN;
                        break;
                    }
                }
                int status = 0;
                bool closes = false;
                if (const std::size_t whole = WholeReply(c.in, status, closes); whole > 0) {
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - c.started).count();
                    if (status == 200) {
                        ++(c.signIn ? stats.signIns : stats.dayChecks);
                        stats.latencyMs.push_back(ms);
                        // The kind changes only after a 200, so a refused request is tried again
                        // as the same kind.
                        c.signIn = !c.signIn;
                    } else {
                        ++stats.refused;
                    }
                    if (closes || gone) {
                        Reconnect(c);
                        // Takes back the drop that Reconnect has just counted.
                        --stats.drops; // closed by the server with its reply: not a drop
                        continue;
                    }
                    Begin(c);
                    // The socket has probably been writable all along, so no new EPOLLOUT edge
                    // need come; waiting for one could stall this client. What does not fit now is
                    // left to the EPOLLOUT branch.
                    const ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                    if (w > 0) c.sent = static_cast<std::size_t>(w);
                } else if (gone) {
                    Reconnect(c);
                }
            }
        }
    }
    std::sort(stats.latencyMs.begin(), stats.latencyMs.end());
    // Takes the sample at p of the way through the sorted list, rounded down: with 10 samples p50
    // is index 4 (4.5) and p99 is index 8 (8.91).
    auto pct = [&](double p) {
        return stats.latencyMs.empty()
                   ? 0.0
                   : stats.latencyMs[static_cast<std::size_t>(p * static_cast<double>(stats.latencyMs.size() - 1))];
    };
    // The connects figure is the total since the start, the first round of connections included;
    // the other counts leave out the warm-up.
    std::printf("%zu clients, %.0f s: %.0f sign-ins/s, %.0f day checks/s, %.0f refused/s, %ld drops, "
                "%ld connects, latency p50 %.2f ms p99 %.2f ms max %.2f ms\n",
                conns.size(), seconds, static_cast<double>(stats.signIns - atWarm.signIns) / seconds,
                static_cast<double>(stats.dayChecks - atWarm.dayChecks) / seconds,
                static_cast<double>(stats.refused - atWarm.refused) / seconds, stats.drops - atWarm.drops,
                stats.connects, pct(0.5), pct(0.99), stats.latencyMs.empty() ? 0.0 : stats.latencyMs.back());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "prepare") return Prepare(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc == 5 && std::string(argv[1]) == "run") return Run(std::atoi(argv[2]), argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: bench_backend_load prepare DB PLAYERS TOKENS | run PORT TOKENS SECONDS\n");
    return 2;
}

// The backend's HTTP front: serves Backend::Handle on a TCP port, beside whatever else the process runs.
// Event-driven (Boost.Beast on Asio, all of it behind this header): a connection holds no thread, so slow or
// idle clients cost a socket and a small buffer each, within the caps below, and never hold others up.
// Every wait has an absolute deadline that trickled bytes do not push back.
#pragma once

#include "net/backend/Backend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tumblix {

struct BackendHttpConfig {
    std::string host = "0.0.0.0";
    int port = 0;                      // 0: any free port
    int threads = 1;                   // event-loop threads; the backend's requests run on them
    int listenBacklog = 1024;          // connections the kernel holds until they are accepted
    int maxConnections = 2048;         // held at once; more are answered 503 and closed at once
    int maxConnectionsPerAddress = 64; // held at once by one IP address; more are answered 429
    int64_t firstRequestTimeoutMs = 5000; // a new connection's wait for its first byte (TLS handshake included)
    int64_t idleTimeoutMs = 5000;         // a kept-alive connection's wait for its next request's first byte
    int64_t requestTimeoutMs = 5000;      // from a request's first byte to its last, headers and body
    int64_t writeTimeoutMs = 5000;        // a reply's time to be sent
    std::size_t maxHeaderBytes = 8192;    // request line and headers; more: 431
    int maxHeaders = 32;                  // header lines; more: 431
    std::size_t maxBodyBytes = 4096;      // body, chunked or not; more: 413, before it is held
    // Anonymous sign-ups (new players) per IP address: a token bucket of signupBurst filled at this rate;
    // beyond it 429. Other requests, a kept sign-in's included, do not draw on it.
    double signupsPerMinute = 6;
    double signupBurst = 16; // a whole match of clients from one address, twice
    // Both set: HTTPS with this certificate chain and private key (PEM files); neither: plain HTTP.
    std::string tlsCertFile{};
    std::string tlsKeyFile{};
};

class BackendHttpServer {
public:
    BackendHttpServer(Backend& backend, BackendHttpConfig config);
    ~BackendHttpServer(); // stops
    BackendHttpServer(const BackendHttpServer&) = delete;
    BackendHttpServer& operator=(const BackendHttpServer&) = delete;

    // Binds the port and starts serving; false with the reason when the port cannot be bound or the TLS
    // files cannot be loaded.
    bool Start(std::string* error);
    // The bound port (after Start).
    int Port() const;
    void Stop();

    struct Impl; // public for the connections' own classes, defined beside it

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tumblix

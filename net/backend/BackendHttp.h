// The backend's HTTP front: serves Backend::Handle on a TCP port from a thread of its own (and a small
// pool of request workers), beside whatever else the process runs.
#pragma once

#include "net/backend/Backend.h"

#include <memory>
#include <string>

namespace tumblix {

struct BackendHttpConfig {
    std::string host = "0.0.0.0";
    int port = 0;    // 0: any free port
    int workers = 4; // request threads
    int readTimeoutSeconds = 5;
    int writeTimeoutSeconds = 5;
};

class BackendHttpServer {
public:
    BackendHttpServer(Backend& backend, BackendHttpConfig config);
    ~BackendHttpServer(); // stops
    BackendHttpServer(const BackendHttpServer&) = delete;
    BackendHttpServer& operator=(const BackendHttpServer&) = delete;

    // Binds the port and starts serving; false with the reason when the port cannot be bound.
    bool Start(std::string* error);
    // The bound port (after Start).
    int Port() const;
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tumblix

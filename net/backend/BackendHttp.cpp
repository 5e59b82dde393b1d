#include "net/backend/BackendHttp.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace tumblix {

struct BackendHttpServer::Impl {
    Backend& backend;
    BackendHttpConfig config;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> ended{false}; // the serving thread has returned
    int port = 0;
    Impl(Backend& b, BackendHttpConfig c) : backend(b), config(std::move(c)) {}
};

BackendHttpServer::BackendHttpServer(Backend& backend, BackendHttpConfig config)
    : impl_(std::make_unique<Impl>(backend, std::move(config))) {
    httplib::Server& s = impl_->server;
    const int workers = impl_->config.workers > 0 ? impl_->config.workers : 1;
    s.new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
    s.set_read_timeout(impl_->config.readTimeoutSeconds, 0);
    s.set_write_timeout(impl_->config.writeTimeoutSeconds, 0);
    // Short, so that a stop does not wait long on idle client connections.
    s.set_keep_alive_timeout(1);
    // Small replies on kept-alive connections: without it Nagle and delayed ACKs add tens of ms each.
    s.set_tcp_nodelay(true);
    // One byte more than the backend accepts, so an oversized body still reaches it and gets its 413.
    s.set_payload_max_length(4096 + 1);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        BackendResponse r =
            impl_->backend.Handle({req.method, req.path, req.get_header_value("Authorization"), req.body});
        res.status = r.status;
        res.set_content(r.body, "application/json");
    };
    s.Post(R"(/v1/.*)", handle);
    s.Get(R"(/v1/.*)", handle);
}

BackendHttpServer::~BackendHttpServer() {
    Stop();
}

bool BackendHttpServer::Start(std::string* error) {
    Impl& m = *impl_;
    if (m.config.port == 0) {
        m.port = m.server.bind_to_any_port(m.config.host);
        if (m.port <= 0) {
            if (error) *error = "cannot bind a TCP port on " + m.config.host;
            return false;
        }
    } else {
        if (!m.server.bind_to_port(m.config.host, m.config.port)) {
            if (error) *error = "cannot bind TCP port " + std::to_string(m.config.port);
            return false;
        }
        m.port = m.config.port;
    }
    m.ended = false;
    m.thread = std::thread([&m] {
        m.server.listen_after_bind();
        m.ended = true;
    });
    return true;
}

int BackendHttpServer::Port() const {
    return impl_->port;
}

void BackendHttpServer::Stop() {
    Impl& m = *impl_;
    if (!m.thread.joinable()) return;
    // A stop before the thread has begun listening would be lost (httplib only stops a running server),
    // leaving the join to wait for good.
    while (!m.server.is_running() && !m.ended)
        std::this_thread::yield();
    m.server.stop();
    m.thread.join();
}

} // namespace tumblix

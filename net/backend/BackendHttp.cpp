/*
 * Answers HTTP/1.1 requests, over TLS when configured, by handing each whole request to the
 * Backend. The accept chain counts a connection in through Admit and gives it to a Session, which
 * loops through waiting, reading, Serve and writing until an error or a closing reply ends it.
 * Pending handlers hold the session's shared pointer, so it dies, and gives its count back, when
 * no operation is left. Each session's handlers run on its own strand, while the counts, sign-up
 * buckets and log throttle are shared between threads under one mutex.
 */
#include "net/backend/BackendHttp.h"

#include "net/Log.h"

#include <utility> // before Asio, whose awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tumblix {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kLingerBytes = 64 * 1024;   // read and dropped after a closing reply, so it is not reset
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr auto kAcceptRetry = std::chrono::milliseconds(100); // out of descriptors: accept again after this
constexpr std::size_t kMaxBuckets = 65536;        // sign-up buckets kept; full ones are dropped first

// Steady time for the log throttle, so a change of the system clock cannot stall it or open it
// early.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has. The casts are needed since tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "application/json", with parameters or not.
bool IsJson(std::string_view contentType) {
    // Without a semicolon find gives npos and substr keeps the whole text. "application/json ;
    // charset=utf-8" leaves "application/json " here, and the loops below trim the blank.
    contentType = contentType.substr(0, contentType.find(';'));
    while (!contentType.empty() && (contentType.back() == ' ' || contentType.back() == '\t'))
        contentType.remove_suffix(1);
    while (!contentType.empty() && (contentType.front() == ' ' || contentType.front() == '\t'))
        contentType.remove_prefix(1);
    return EqualsNoCase(contentType, "application/json");
}

// A new anonymous player rather than a kept sign-in: the backend signs up on an empty body or object.
bool IsNewSignUp(std::string_view body) {
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
    // Parsing without exceptions turns malformed text into a discarded value, which is no object:
    // it counts as no new sign-up and is left to the backend to answer.
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    return j.is_object() && j.empty();
}

// Keeps only what the backend reads: the request line, two headers and the body, within the caps; a
// request the front refuses on its own stops the parse with its status.
class RequestParser final : public http::basic_parser<true> {
public:
    explicit RequestParser(const BackendHttpConfig& c) : maxHeaders_(c.maxHeaders) {
        // Beast takes this limit as 32 bits; the clamp keeps a larger configured value from
        // wrapping to a small one.
        header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(c.maxHeaderBytes, UINT32_MAX)));
        body_limit(c.maxBodyBytes);
    }
    // Copies, because the views the parser passes in point into the read buffer and last only for
    // the callback.
    std::string method, target, authorization, contentType, body;
    int refuse = 0; // the status of a refusal the parse stopped for

private:
    void Refuse(int status, error_code& ec) {
        refuse = status;
        // Any error stops the parse; which one does not matter here, as OnRequest looks at refuse
        // before it looks at the error.
        ec = http::error::bad_field;
    }
    void on_request_impl(http::verb, beast::string_view m, beast::string_view t, int, error_code&) override {
        method.assign(m.data(), m.size());
        target.assign(t.data(), t.size());
    }
    // Required by the base class, though a parser of requests has no response line to report.
    void on_response_impl(int, beast::string_view, int, error_code&) override {}
    void on_field_impl(http::field name, beast::string_view, beast::string_view value, error_code& ec) override {
        // Counts every field, the ignored ones too. With a cap of 32 the 33rd is refused.
        if (++headers_ > maxHeaders_) return Refuse(431, ec);
        switch (name) {
        case http::field::content_length:
            // Two lengths leave the body's end to whoever reads it: smuggling.
            if (++lengths_ > 1) return Refuse(400, ec);
            break;
        case http::field::authorization:
            // With two of them it would be unclear whose token the request carries.
            if (++authorizations_ > 1) return Refuse(400, ec);
            authorization.assign(value.data(), value.size());
            break;
        case http::field::content_type:
            contentType.assign(value.data(), value.size());
            break;
        default:
            break;
        }
    }
    // Runs once all fields are in and before any of the body is stored, so a refusal here costs no
    // body memory.
    void on_header_impl(error_code& ec) override {
        const boost::optional<std::uint64_t> length = content_length();
        if (method == "POST" && !chunked() && !length) return Refuse(411, ec);
        // A POST with "Content-Length: 0" needs no content type, which lets an empty sign-up
        // through. A chunked body needs one even if it turns out empty, since its size is not
        // known yet.
        if ((chunked() || (length && *length > 0)) && !IsJson(contentType)) return Refuse(415, ec);
    }
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override {
        if (length) body.reserve(static_cast<std::size_t>(*length)); // within the body limit by now
    }
    std::size_t on_body_impl(beast::string_view part, error_code&) override {
        body.append(part.data(), part.size());
        // Tells the parser that the whole part was taken; a smaller number would make it offer the
        // rest again.
        return part.size();
    }
    void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
    // The chunk framing is already stripped, so chunks "{" and "}" arrive in body as "{}", just
    // like a body sent with a length.
    std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view part, error_code&) override {
        body.append(part.data(), part.size());
        return part.size();
    }
    void on_finish_impl(error_code&) override {}

    int maxHeaders_;
    int headers_ = 0, lengths_ = 0, authorizations_ = 0;
};

// Builds the whole reply as one string. Each line in extraHeaders must end in CRLF itself, because
// the blank line that ends the headers follows it directly.
std::string Reply(int status, std::string_view body, bool close, std::string_view extraHeaders = {}) {
    const beast::string_view reason = http::obsolete_reason(static_cast<http::status>(status));
    std::string out;
    out.reserve(160 + body.size());
    out.append("HTTP/1.1 ").append(std::to_string(status)).append(" ").append(reason.data(), reason.size());
    // The length must be the body's exact byte count: on a kept-alive connection the client finds
    // the start of the next reply by it.
    out.append("\r\nContent-Type: application/json\r\nContent-Length: ").append(std::to_string(body.size()));
    out.append(close ? "\r\nConnection: close\r\n" : "\r\n").append(extraHeaders).append("\r\n").append(body);
    return out;
}

// Goes through the JSON library so that quotes and control characters in the text come out
// escaped.
std::string ErrorBody(const std::string& text) {
    return nlohmann::json{{"error", text}}.dump();
}

} // namespace

struct BackendHttpServer::Impl {
    // Refilled only when it is looked at, from the time passed since `at`, so no timer runs for
    // it; tokens may be fractional.
    struct Bucket {
        double tokens = 0;
        Steady::time_point at;
    };

    // Not owned: the backend must stay alive until the server is destroyed.
    Backend& backend;
    BackendHttpConfig config;
    int port = 0;
    std::optional<ssl::context> tls;

    std::mutex mutex; // the counts and buckets below; sessions may run on several threads
    int open = 0, refusing = 0;
    // An address is erased when its count reaches zero, so the map holds no more entries than
    // there are open slots.
    std::unordered_map<std::string, int> perAddress;
    std::unordered_map<std::string, Bucket> buckets;
    netlog::Throttle logThrottle;

    // After the counts, so that it goes before them: destroying it destroys the sessions, which give their
    // counts back.
    asio::io_context io;
    // Built in Start. Declared after io, so that they are destroyed before the context they are
    // bound to.
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::vector<std::thread> threads;

    Impl(Backend& b, BackendHttpConfig c) : backend(b), config(std::move(c)) {}

    void Log(std::string_view kind, const std::string& text) {
        // The mutex is not recursive, so Log must not be called by code that already holds it.
        std::lock_guard lock(mutex);
        logThrottle.Info(kind, NowMs(), text);
    }

    // 0: a connection slot is taken; else the status it is refused with (-1: closed unanswered).
    int Admit(const std::string& address) {
        // Each result but -1 has counted something that must go back through Release exactly once:
        // a slot for 0, a refusal for a positive status.
        std::lock_guard lock(mutex);
        int status = 0;
        // The overall cap comes first, so a full server says 503 even to an address that is over
        // its own cap. With 64 allowed per address, the 65th connection gets 429.
        if (open >= config.maxConnections) status = 503;
        else if (auto it = perAddress.find(address);
                 it != perAddress.end() && it->second >= config.maxConnectionsPerAddress)
            status = 429;
        if (status == 0) {
            ++open;
            ++perAddress[address];
            return 0;
        }
        // A refusal is answered and lingers a moment; only so many at once.
        if (refusing >= config.maxConnections) return -1;
        ++refusing;
        return status;
    }
    void Release(const std::string& address, bool slot, bool refusal) {
        std::lock_guard lock(mutex);
        if (slot) {
            --open;
            if (auto it = perAddress.find(address); it != perAddress.end() && --it->second <= 0)
                perAddress.erase(it);
        }
        if (refusal) --refusing;
    }

    // Takes a sign-up from the address's bucket; else false with the seconds until the next one.
    bool TakeSignUp(const std::string& address, double& waitSeconds) {
        const double rate = config.signupsPerMinute / 60.0;
        // At least one token, the price of a sign-up; a smaller burst would never let a bucket
        // reach it.
        const double burst = std::max(1.0, config.signupBurst);
        const Steady::time_point now = Steady::now();
        std::lock_guard lock(mutex);
        // At 6 sign-ups a minute the rate is 0.1 tokens a second, so 30 seconds add 3 tokens, up
        // to the burst.
        auto Refill = [&](Bucket& b) {
            b.tokens = std::min(burst, b.tokens + rate * std::chrono::duration<double>(now - b.at).count());
            b.at = now;
        };
        auto it = buckets.find(address);
        if (it == buckets.end()) {
            if (buckets.size() >= kMaxBuckets) {
                // A full bucket is what a new one would be: forgetting it changes nothing.
                for (auto b = buckets.begin(); b != buckets.end();) {
                    Refill(b->second);
                    b = b->second.tokens >= burst ? buckets.erase(b) : std::next(b);
                }
                // Still full (a flood from very many addresses): forget them all rather than grow.
                if (buckets.size() >= kMaxBuckets) buckets.clear();
            }
            // An unknown address starts with a full bucket. This also replaces `it`, which was
            // end() and could not be used below.
            it = buckets.emplace(address, Bucket{burst, now}).first;
        }
        Refill(it->second);
        if (it->second.tokens >= 1) {
            it->second.tokens -= 1;
            return true;
        }
        // With 0.4 tokens at 0.1 a second the next sign-up is (1 - 0.4) / 0.1 = 6 seconds away. At
        // a rate of zero there is no next one, and 60 avoids the division.
        waitSeconds = rate > 0 ? (1 - it->second.tokens) / rate : 60;
        return false;
    }

    // The reply to a whole request.
    std::string Serve(const std::string& address, RequestParser& req) {
        const bool close = !req.keep_alive();
        // The query is cut off before both the sign-up check and the backend see the path, so
        // adding "?x=1" does not get a sign-up around the limit.
        const std::string_view path = std::string_view(req.target).substr(0, req.target.find('?'));
        if (path == "/v1/auth/anonymous" && IsNewSignUp(req.body)) {
            double wait = 0;
            // Taken before the backend runs, so a sign-up over the limit never reaches the
            // database. The token stays spent if the backend then fails.
            if (!TakeSignUp(address, wait)) {
                // Rounded up, so that a client that waits this long finds a token: 5.2 becomes 6,
                // and anything under a second becomes 1.
                const long seconds = std::max(1L, static_cast<long>(std::ceil(wait)));
                return Reply(429,
                             ErrorBody("too many new players from this address; try again in " +
                                       std::to_string(seconds) + " s"),
                             close, "Retry-After: " + std::to_string(seconds) + "\r\n");
            }
        }
        BackendResponse r;
        // An exception that left a handler would pass through io.run() and end the process, so it
        // becomes a 500 here.
        try {
            r = backend.Handle({req.method, path, req.authorization, req.body});
        } catch (const std::exception& e) {
            r = {500, ErrorBody(e.what())};
        }
        // The cause (a database's words) is for the log, not for a peer.
        if (r.status >= 500) {
            Log("backend-500", "backend: " + req.method + " " + std::string(path) + ": " + r.body);
            r.body = ErrorBody("internal error");
        }
        return Reply(r.status, r.body, close);
    }

    void Accept();
    void OnAccept(const error_code& ec, tcp::socket socket);
};

namespace {

using Impl = BackendHttpServer::Impl;

// One connection, over plain TCP or TLS by its Stream. It must already be owned by a shared_ptr
// when Run is called, since each asynchronous step takes shared_from_this() to stay alive. A
// handler that returns without starting another step ends the session and closes its socket.
template <class Stream> class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    // `refusal` is Admit's result, 0 or a status. The buffer's cap leaves 4096 bytes beyond the
    // header limit; a body need not fit, because it moves into the parser's string as it arrives.
    template <class... StreamArgs>
    Session(Impl& m, std::string address, int refusal, StreamArgs&&... streamArgs)
        : m_(m), address_(std::move(address)), refusal_(refusal),
          stream_(std::forward<StreamArgs>(streamArgs)...),
          buffer_(m.config.maxHeaderBytes + 4096) {}
    // Gives back exactly what Admit counted, whichever way the session ended.
    ~Session() { m_.Release(address_, refusal_ == 0, refusal_ > 0); }

    void Run() {
        if (refusal_ > 0) return Refuse();
        if constexpr (kTls) {
            Lowest().expires_after(std::chrono::milliseconds(m_.config.firstRequestTimeoutMs));
            stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](error_code ec) {
                // A failed or late handshake starts nothing further, so the session and its slot
                // go with this handler.
                if (!ec) self->WaitForRequest(self->m_.config.firstRequestTimeoutMs);
            });
        } else {
            WaitForRequest(m_.config.firstRequestTimeoutMs);
        }
    }

private:
    // Deadlines and the socket belong to the TCP stream, which lies beneath the TLS layer when
    // there is one.
    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

    // Waits for a request's first bytes; the request's own deadline starts with them.
    void WaitForRequest(int64_t timeoutMs) {
        // A client may send its next request without waiting for the reply. Those bytes are
        // already here, and waiting on the socket for them could run into the idle timeout.
        if (buffer_.size() > 0) return ReadRequest();
        Lowest().expires_after(std::chrono::milliseconds(timeoutMs));
        // A small read keeps a waiting connection cheap; ReadRequest fetches the rest.
        stream_.async_read_some(buffer_.prepare(512), [self = this->shared_from_this()](error_code ec, std::size_t n) {
            if (ec) return; // timed out or gone: the socket closes with the session
            self->buffer_.commit(n);
            self->ReadRequest();
        });
    }

    void ReadRequest() {
        // A parser handles a single message, so each request gets a new one.
        parser_.emplace(m_.config);
        // Set once for headers and body together; the partial reads inside async_read do not renew
        // it.
        Lowest().expires_after(std::chrono::milliseconds(m_.config.requestTimeoutMs));
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](error_code ec, std::size_t) {
            self->OnRequest(ec);
        });
    }

    void OnRequest(error_code ec) {
        RequestParser& req = *parser_;
        if (ec) {
            int status = req.refuse;
            if (status == 0) {
                // Only errors of the HTTP parser's own category deserve an answer. Socket and TLS
                // errors fall under the category test, which means nobody is likely to be
                // listening.
                if (ec == beast::error::timeout || ec == http::error::end_of_stream ||
                    ec == http::error::partial_message || ec.category() != http::make_error_code(http::error::bad_field).category())
                    return; // slow, gone or broken: closed unanswered
                // The buffer running full before the headers are complete also means that they are
                // too large.
                if (ec == http::error::header_limit || (ec == http::error::buffer_overflow && !req.is_header_done()))
                    status = 431;
                else if (ec == http::error::body_limit)
                    status = 413;
                else
                    status = 400;
            }
            // Indexed by `why` below; the empty first entry is not used, and 400 takes entry 1.
            static const char* const kWhy[] = {"", "bad request", "request headers too large", "request body too large",
                                               "a body length is required", "the body must be application/json"};
            const int why = status == 431 ? 2 : status == 413 ? 3 : status == 411 ? 4 : status == 415 ? 5 : 1;
            // The rest of the request is never read: the connection ends with the reply.
            return Write(Reply(status, ErrorBody(kWhy[why]), true), true);
        }
        const bool close = !req.keep_alive();
        std::string reply = m_.Serve(address_, req);
        // `req` refers into parser_ and is dead after this, which is why `close` and the reply are
        // taken first. An idle connection then keeps no request strings.
        parser_.reset();
        Write(std::move(reply), close);
    }

    void Write(std::string reply, bool close) {
        // Kept in a member because async_write only refers to the bytes, which must stay put until
        // its handler runs. One write at a time is in flight, so nothing overwrites them.
        out_ = std::move(reply);
        Lowest().expires_after(std::chrono::milliseconds(m_.config.writeTimeoutMs));
        asio::async_write(stream_, asio::buffer(out_), [self = this->shared_from_this(), close](error_code ec, std::size_t) {
            if (ec) return;
            self->out_.clear();
            if (close) return self->Linger();
            // Returns the buffer's memory while the connection idles, unless it already holds the
            // start of the next request.
            if (self->buffer_.size() == 0) self->buffer_.shrink_to_fit();
            self->WaitForRequest(self->m_.config.idleTimeoutMs);
        });
    }

    // An answer given before the request was read: ends the sending side and drops a little of what the
    // peer still sends, so that closing with unread bytes does not reset the reply away.
    void Linger() {
        error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        // One deadline for the whole drain: Drain does not renew it, so a peer that keeps sending
        // cannot hold the session longer.
        Lowest().expires_after(kLingerTime);
        buffer_.consume(buffer_.size());
        Drain();
    }
    void Drain() {
        // The bytes are never committed, so each read reuses the same space. Reading below TLS
        // spares decrypting what is thrown away.
        Lowest().async_read_some(buffer_.prepare(512), [self = this->shared_from_this()](error_code ec, std::size_t n) {
            self->lingered_ += n;
            // Full reads of 512 reach 65536 bytes after 128 rounds, which is not yet over the
            // limit; the 129th ends the session.
            if (ec || self->lingered_ > kLingerBytes) return;
            self->Drain();
        });
    }

    // Answers without reading a request, then closes by way of Linger, as the peer has probably
    // sent one already.
    void Refuse() {
        const bool busy = refusal_ == 503;
        Write(Reply(refusal_,
                    ErrorBody(busy ? "the server is busy; try again" : "too many connections from this address"),
                    true, "Retry-After: 1\r\n"),
              true);
    }

    Impl& m_;
    std::string address_;
    int refusal_; // 0: serving
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::string out_;
    std::size_t lingered_ = 0;
};

} // namespace

void BackendHttpServer::Impl::Accept() {
    // Each socket gets its own strand, so a session's handlers never overlap and its members need
    // no lock. One accept is pending at a time, and OnAccept starts the next.
    acceptor->async_accept(asio::make_strand(io), [this](const error_code& ec, tcp::socket socket) {
        OnAccept(ec, std::move(socket));
    });
}

void BackendHttpServer::Impl::OnAccept(const error_code& ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
        // Out of descriptors, most likely: the pending connections wait in the backlog meanwhile.
        Log("accept", "backend: cannot accept a connection: " + ec.message());
        // Accepting again at once would most likely fail the same way and keep the thread
        // spinning.
        acceptRetry->expires_after(kAcceptRetry);
        acceptRetry->async_wait([this](const error_code& e) {
            if (!e) Accept();
        });
        return;
    }
    error_code e;
    // Fails when the peer has already gone; the socket is then dropped before anything is counted.
    const tcp::endpoint peer = socket.remote_endpoint(e);
    if (!e) {
        socket.set_option(tcp::no_delay(true), e); // small replies: no Nagle wait on kept-alive connections
        std::string address = peer.address().to_string();
        const int verdict = Admit(address);
        // On -1 nothing was counted, and the socket closes when this function returns.
        if (verdict >= 0) {
            if (tls && verdict == 0) {
                using TlsStream = beast::ssl_stream<beast::tcp_stream>;
                std::make_shared<Session<TlsStream>>(*this, std::move(address), verdict, std::move(socket), *tls)->Run();
            } else if (tls) {
                // Refused before a handshake it would cost to answer.
                Release(address, false, true);
            } else {
                std::make_shared<Session<beast::tcp_stream>>(*this, std::move(address), verdict, std::move(socket))->Run();
            }
        }
    }
    Accept();
}

BackendHttpServer::BackendHttpServer(Backend& backend, BackendHttpConfig config)
    : impl_(std::make_unique<Impl>(backend, std::move(config))) {}

BackendHttpServer::~BackendHttpServer() {
    // The threads use impl_, so they must be joined before it is destroyed.
    Stop();
}

bool BackendHttpServer::Start(std::string* error) {
    Impl& m = *impl_;
    // Dropping the acceptor closes a socket that was opened but could not be bound or listened on.
    auto Fail = [&](const std::string& why) {
        if (error) *error = why;
        m.acceptor.reset();
        return false;
    };
    if (m.config.tlsCertFile.empty() != m.config.tlsKeyFile.empty())
        return Fail("TLS needs both a certificate and a key file");
    if (!m.config.tlsCertFile.empty()) {
        try {
            m.tls.emplace(ssl::context::tls_server);
            // Leaves TLS 1.2 and newer.
            m.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                               ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            m.tls->use_certificate_chain_file(m.config.tlsCertFile);
            m.tls->use_private_key_file(m.config.tlsKeyFile, ssl::context::pem);
        } catch (const boost::system::system_error& e) {
            // OnAccept chooses TLS by whether this is set, so a context that is only half loaded
            // must not remain.
            m.tls.reset();
            return Fail("cannot load the TLS certificate " + m.config.tlsCertFile + " or key " +
                        m.config.tlsKeyFile + ": " + e.code().message());
        }
    }
    error_code ec;
    // Takes a numeric address only; a name such as "localhost" is refused, not looked up.
    const asio::ip::address host = asio::ip::make_address(m.config.host, ec);
    if (ec) return Fail("bad host address " + m.config.host);
    const tcp::endpoint at(host, static_cast<unsigned short>(m.config.port));
    m.acceptor.emplace(m.io);
    m.acceptor->open(at.protocol(), ec);
    // Must come before bind; it lets a restarted server take the port while old connections are
    // still timing out. Each step runs only if the last succeeded, so ec keeps the first failure.
    if (!ec) m.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) m.acceptor->bind(at, ec);
    if (ec)
        return Fail(m.config.port == 0 ? "cannot bind a TCP port on " + m.config.host
                                       : "cannot bind TCP port " + std::to_string(m.config.port) + ": " + ec.message());
    m.acceptor->listen(std::max(1, m.config.listenBacklog), ec);
    if (ec) return Fail("cannot listen on TCP port " + std::to_string(m.config.port) + ": " + ec.message());
    // Read back from the socket, since with port 0 the system has chosen it.
    m.port = m.acceptor->local_endpoint().port();
    m.acceptRetry.emplace(m.io);
    // Must be pending before the threads start: io.run() returns at once when it has no work.
    m.Accept();
    for (int i = 0; i < std::max(1, m.config.threads); ++i)
        m.threads.emplace_back([&m] { m.io.run(); });
    return true;
}

int BackendHttpServer::Port() const {
    // Zero until Start has succeeded.
    return impl_->port;
}

void BackendHttpServer::Stop() {
    Impl& m = *impl_;
    // Nothing is running, or Stop was already called; this makes the destructor's call harmless
    // after an explicit one.
    if (m.threads.empty()) return;
    // Each thread leaves after the handler it is in. Stop must not be called from one of these
    // threads, which would wait for itself.
    m.io.stop();
    for (std::thread& t : m.threads)
        t.join();
    m.threads.clear();
}

} // namespace tumblix

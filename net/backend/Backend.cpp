/*
 * Keeps anonymous players in a SQLite database and answers JSON requests about them. Handle checks
 * a request, finds the player by id and token or by bearer token alone, and calls the method that
 * does the work; a BackendError thrown on the way becomes a 500 answer. The database holds only
 * the SHA-256 of a token, so the token itself leaves the server once, in the sign-up answer. All
 * methods share one connection opened without SQLite's own locking, so each takes the mutex before
 * it creates a Statement. Days are whole UTC days counted from 1970-01-01.
 */
#include "net/backend/Backend.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace tumblix {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kTokenBytes = 32; // 256 bits
constexpr std::size_t kIdBytes = 16;

Bytes RandomBytes(std::size_t n) {
    Bytes b(n);
    // A failure must throw: the buffer would otherwise still hold zeros and be handed out as an id
    // or a token.
    if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw BackendError("no random bytes");
    return b;
}

std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(b.size() * 2);
    for (unsigned char c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// Upper-case digits are refused, so each token has exactly one accepted spelling, the one Hex
// writes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Lower-case hex of exactly n bytes, or none.
std::optional<Bytes> FromHex(std::string_view s, std::size_t n) {
    // Checking the length first keeps the index 2 * i + 1 below inside the text.
    if (s.size() != 2 * n) return std::nullopt;
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a3" gives 10 << 4 | 3 = 163.
        b[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return b;
}

Bytes Sha256(const Bytes& in) {
    // The buffer has room for the largest digest OpenSSL knows; the resize below cuts it to the 32
    // bytes written, which the comparison in Verify relies on.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (EVP_Digest(in.data(), in.size(), out.data(), &len, EVP_sha256(), nullptr) != 1)
        throw BackendError("SHA-256 failed");
    out.resize(len);
    return out;
}

BackendResponse Error(int status, std::string_view message) {
    return {status, nlohmann::json{{"error", message}}.dump()};
}

// One prepared statement; values are bound, never spliced into the SQL text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // The destructor does not run when this throws, but SQLite leaves the statement null on
        // failure, so nothing leaks.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw BackendError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the result columns below count from 0. SQLITE_TRANSIENT makes
    // SQLite copy the bytes at once, so a temporary may be bound, as SignUpAnonymous does with a
    // fresh hash.
    Statement& Bind(int i, std::string_view text) {
        Check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, const Bytes& blob) {
        Check(sqlite3_bind_blob(stmt_, i, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        // An INSERT or UPDATE is done after one step and returns false, which is success; failures
        // throw.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw BackendError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        // The text is fetched before its length is asked for, so the length belongs to the
        // converted form. NULL reads as an empty string.
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col)) : "";
    }
    Bytes Blob(int col) const {
        auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
        return p ? Bytes(p, p + sqlite3_column_bytes(stmt_, col)) : Bytes{};
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw BackendError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

constexpr int kBusyTimeoutMs = 2000;

// Opening statements of a database that another connection is opening too. SQLite answers the journal-mode
// switch (and a schema change racing it) with SQLITE_BUSY or SQLITE_LOCKED at once, without calling the busy
// handler, so these wait here for up to the busy timeout, as every later statement does inside SQLite.
void ExecWhileBusy(sqlite3* db, const std::filesystem::path& file, const char* sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if (rc == SQLITE_OK) return;
        // Extended result codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        const int primary = rc & 0xff;
        const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        if (!busy)
            throw BackendError("SQLite: " + text + " (database " + file.string() + ")");
        if (std::chrono::steady_clock::now() >= deadline)
            throw BackendError("the database " + file.string() + " stayed locked for " +
                               std::to_string(kBusyTimeoutMs / 1000) +
                               " s: another process holds it; stop that process or give this one a database "
                               "of its own (--db FILE)");
        std::this_thread::sleep_for(pause);
        // The waits grow 1, 2, 4, 8, 16, 32 and then stay at 50 ms, so a short lock costs little
        // and a long one does not spin.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// Bearer token from an Authorization header; the scheme's name is case-insensitive.
std::string_view BearerOf(std::string_view header) {
    constexpr std::string_view kScheme = "bearer";
    // The size test comes first so that the character after the scheme exists. "Bearer" alone
    // gives an empty view, which FromHex later refuses for its length.
    if (header.size() <= kScheme.size() || header[kScheme.size()] != ' ') return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
    header.remove_prefix(kScheme.size());
    while (!header.empty() && header.front() == ' ')
        header.remove_prefix(1);
    return header;
}

} // namespace

// The mutex guards db. The config is set in the constructor and only read afterwards, so Now needs
// no lock.
struct Backend::Impl {
    BackendConfig config;
    sqlite3* db = nullptr;
    std::mutex mutex;

    std::int64_t Now() const {
        // A configured clock replaces the system's and must also give seconds since the epoch,
        // because Today divides by 86400.
        if (config.clock) return config.clock();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

Backend::Backend(BackendConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    const std::filesystem::path& file = impl_->config.database;
    if (file != ":memory:" && file.has_parent_path()) {
        std::error_code ec;
        // An error is not reported here; if the folder is really missing, opening the database
        // below fails and names the file.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (sqlite3_open_v2(file.c_str(), &impl_->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. Its message must be
        // copied before the close, and the close is still needed.
        std::string message = impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory";
        sqlite3_close(impl_->db);
        throw BackendError("cannot open the database " + file.string() + ": " + message);
    }
    try {
        sqlite3_busy_timeout(impl_->db, kBusyTimeoutMs);
        // With WAL and NORMAL, SQLite does not sync at each commit: a power loss may drop the
        // newest commits but leaves the database consistent.
        ExecWhileBusy(impl_->db, file, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        // UNIQUE on token_hash also gives the index PlayerOfToken searches by, and ensures that a
        // token leads to one player at most.
        ExecWhileBusy(impl_->db, file,
                      "CREATE TABLE IF NOT EXISTS players ("
                      " id TEXT PRIMARY KEY,"
                      " token_hash BLOB NOT NULL UNIQUE,"
                      " created_day INTEGER NOT NULL,"
                      " last_day INTEGER NOT NULL)");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the connection is closed here.
        sqlite3_close(impl_->db);
        throw;
    }
}

Backend::~Backend() {
    sqlite3_close(impl_->db);
}

std::int64_t Backend::Today() const {
    std::int64_t s = impl_->Now();
    // Rounds down for times before 1970 too: -1 gives (-1 - 86399) / 86400 = -1, where plain
    // division would give day 0.
    return s >= 0 ? s / 86400 : (s - 86399) / 86400;
}

BackendCredentials Backend::SignUpAnonymous() {
    BackendCredentials c{Hex(RandomBytes(kIdBytes)), Hex(RandomBytes(kTokenBytes))};
    // Read before the lock, so a configured clock never runs while the mutex is held.
    const std::int64_t today = Today();
    std::lock_guard lock(impl_->mutex);
    Statement insert(impl_->db,
                     "INSERT INTO players (id, token_hash, created_day, last_day) VALUES (?1, ?2, ?3, ?3)");
    // The hash covers the 32 raw bytes, not their hex text; Verify and PlayerOfToken must hash the
    // same form. ?3 fills both day columns, so a new player has no passed day until tomorrow.
    insert.Bind(1, c.playerId).Bind(2, Sha256(*FromHex(c.token, kTokenBytes))).Bind(3, today).Step();
    return c;
}

bool Backend::Verify(std::string_view playerId, std::string_view token) {
    std::optional<Bytes> raw = FromHex(token, kTokenBytes);
    if (!raw) return false;
    const Bytes hash = Sha256(*raw);
    std::lock_guard lock(impl_->mutex);
    Statement select(impl_->db, "SELECT token_hash FROM players WHERE id = ?1");
    select.Bind(1, playerId);
    if (!select.Step()) return false;
    const Bytes stored = select.Blob(0);
    // The sizes must match before the bytes are compared. CRYPTO_memcmp takes the same time
    // wherever the first difference lies.
    return stored.size() == hash.size() && CRYPTO_memcmp(stored.data(), hash.data(), hash.size()) == 0;
}

std::optional<std::string> Backend::PlayerOfToken(std::string_view token) {
    std::optional<Bytes> raw = FromHex(token, kTokenBytes);
    if (!raw) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    Statement select(impl_->db, "SELECT id FROM players WHERE token_hash = ?1");
    select.Bind(1, Sha256(*raw));
    if (!select.Step()) return std::nullopt;
    return select.Text(0);
}

DayCheck Backend::HasPassedDay(const std::string& playerId) {
    const std::int64_t today = Today();
    std::lock_guard lock(impl_->mutex);
    Statement select(impl_->db, "SELECT last_day FROM players WHERE id = ?1");
    select.Bind(1, playerId);
    if (!select.Step()) throw BackendError("no such player");
    // Nothing is written, so the answer stays true until AcknowledgeDay moves last_day. With
    // last_day 19999 and today 20000 a day has passed; if the clock goes back, none has.
    return DayCheck{today, select.Int(0) < today, select.Int(0)};
}

void Backend::AcknowledgeDay(const std::string& playerId, std::int64_t day) {
    // A day from the future would swallow the days up to it.
    const std::int64_t upTo = std::min(day, Today());
    std::lock_guard lock(impl_->mutex);
    // The update below also changes no row when the day is not newer, so it cannot tell an unknown
    // player; this query does.
    Statement select(impl_->db, "SELECT 1 FROM players WHERE id = ?1");
    select.Bind(1, playerId);
    if (!select.Step()) throw BackendError("no such player");
    // last_day only moves forward. With today 100 and last_day 98, acknowledging 105 stores 100,
    // and a late or repeated 97 changes nothing.
    Statement update(impl_->db, "UPDATE players SET last_day = ?1 WHERE id = ?2 AND last_day < ?1");
    update.Bind(1, upTo).Bind(2, playerId).Step();
}

std::int64_t Backend::PlayerCount() {
    std::lock_guard lock(impl_->mutex);
    Statement count(impl_->db, "SELECT COUNT(*) FROM players");
    // COUNT(*) yields one row even for an empty table, so the result of Step needs no check.
    count.Step();
    return count.Int(0);
}

std::filesystem::path Backend::DefaultServerDatabase() {
    // The first variable that is set and not empty wins. With only HOME=/home/u the result is
    // /home/u/.local/share/tumblix/server/backend.sqlite3; the constructor creates the folders.
    std::filesystem::path folder;
    if (const char* dir = std::getenv("TUMBLIX_DATA_DIR"); dir && *dir)
        folder = dir;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        folder = std::filesystem::path(xdg) / "tumblix";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".local" / "share" / "tumblix";
    else
        folder = ".";
    return folder / "server" / "backend.sqlite3";
}

std::string Backend::DayToText(std::int64_t day) {
    using namespace std::chrono;
    // Day 0 gives 1970-01-01T00:00:00Z and day 20000 gives 2024-10-04T00:00:00Z.
    const year_month_day ymd{sys_days{days{day}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT00:00:00Z", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::optional<std::int64_t> Backend::DayOfText(std::string_view text) {
    using namespace std::chrono;
    // Exactly the form DayToText writes.
    if (text.size() != 20 || text.substr(10) != "T00:00:00Z" || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    unsigned y = 0, m = 0, d = 0;
    // from_chars stops at the first non-digit without an error, so the end is compared as well:
    // "1a" as a month is refused. The unsigned targets rule out a minus sign.
    auto digits = [&](std::size_t from, std::size_t count, auto& out) {
        const char* first = text.data() + from;
        auto [end, ec] = std::from_chars(first, first + count, out);
        return ec == std::errc() && end == first + count;
    };
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
    const year_month_day ymd{year{static_cast<int>(y)}, month{m}, day{d}};
    // Refuses dates the calendar lacks, such as 2023-02-30, before the conversion to a day number.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd}.time_since_epoch().count();
}

BackendResponse Backend::Handle(const BackendRequest& request) {
    // The size is checked before parsing, so an oversized body costs no parse.
    if (request.body.size() > impl_->config.maxBodyBytes) return Error(413, "request body too large");
    if (request.method != "POST") return Error(405, "only POST");
    nlohmann::json body = nlohmann::json::object();
    if (!request.body.empty()) {
        // With false as the last argument a syntax error gives a discarded value instead of an
        // exception. That is no object either, so one test covers broken JSON and values such as
        // [1].
        body = nlohmann::json::parse(request.body, nullptr, false);
        if (!body.is_object()) return Error(400, "the body is not a JSON object");
    }
    try {
        if (request.path == "/v1/auth/anonymous") {
            // No body and {} both sign up a new player. Anything else must be a complete login, so
            // a misspelled field gives 400 and not a new account.
            if (body.empty()) {
                BackendCredentials c = SignUpAnonymous();
                return {200, nlohmann::json{{"playerId", c.playerId}, {"token", c.token}}.dump()};
            }
            const auto id = body.find("playerId");
            const auto token = body.find("token");
            // The types are checked before get, which would throw a JSON exception that the catch
            // below does not take.
            if (id == body.end() || token == body.end() || !id->is_string() || !token->is_string())
                return Error(400, "playerId and token must be strings");
            if (!Verify(id->get<std::string>(), token->get<std::string>()))
                return Error(401, "unknown player or token");
            return {200, nlohmann::json{{"playerId", id->get<std::string>()}}.dump()};
        }
        constexpr std::string_view kCloud = "/v1/cloud/";
        if (request.path.substr(0, kCloud.size()) == kCloud) {
            // The player comes from the token alone and never from the body, so a caller reaches
            // only its own row. This precedes the function name, so an unknown function without a
            // valid token answers 401, not 404.
            const std::optional<std::string> player = PlayerOfToken(BearerOf(request.authorization));
            if (!player) return Error(401, "unknown token");
            const std::string_view function = request.path.substr(kCloud.size());
            if (function == "HasPassedDay") {
                const DayCheck r = HasPassedDay(*player);
                return {200, nlohmann::json{{"currentDay", DayToText(r.currentDay)},
                                            {"isDayPassed", r.isDayPassed},
                                            {"lastDay", DayToText(r.lastDay)}}
                                 .dump()};
            }
            if (function == "AcknowledgeDay") {
                const auto day = body.find("day");
                // A missing day, one that is not a string and a malformed one all end as no number
                // and share one 400 answer.
                const std::optional<std::int64_t> number =
                    day != body.end() && day->is_string() ? DayOfText(day->get<std::string>()) : std::nullopt;
                if (!number) return Error(400, "day must be a day as HasPassedDay gives it");
                AcknowledgeDay(*player, *number);
                return {200, "{}"};
            }
            return Error(404, "unknown cloud function");
        }
        return Error(404, "unknown path");
    } catch (const BackendError& e) {
        return Error(500, e.what());
    }
}

} // namespace tumblix

// The backend services: players signed in anonymously (an id and a bearer token, of which only the SHA-256
// is stored) and the cloud functions they may call, kept in SQLite. No engine: the HTTP front and the
// client's in-process transport both hand it whole requests. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tumblix {

class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BackendConfig {
    // The SQLite database file, created with its folder when missing; ":memory:" keeps nothing.
    std::filesystem::path database = ":memory:";
    // Request bodies longer than this are refused (413) before they are parsed.
    std::size_t maxBodyBytes = 4096;
    // Seconds since the Unix epoch (UTC); the system clock when empty. Days are UTC days.
    std::function<std::int64_t()> clock;
};

// One request as the HTTP front sees it, and its reply: a status and a JSON body.
struct BackendRequest {
    std::string_view method;        // "POST"
    std::string_view path;          // "/v1/auth/anonymous", "/v1/cloud/HasPassedDay"
    std::string_view authorization; // the Authorization header, "Bearer <token>", or empty
    std::string_view body;
};
struct BackendResponse {
    int status = 200;
    std::string body; // JSON; on an error {"error": "..."}
};

struct BackendCredentials {
    std::string playerId; // 32 hex digits
    std::string token;    // 64 hex digits: 256 random bits
};

// The reply of "HasPassedDay". Days are counted from the epoch, UTC.
struct DayCheck {
    std::int64_t currentDay = 0;
    bool isDayPassed = false;
    std::int64_t lastDay = 0;
};

class Backend {
public:
    // Opens (or creates) the database; throws BackendError when it cannot.
    explicit Backend(BackendConfig config);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Routes:
    //   POST /v1/auth/anonymous   body empty or {}: a new player, 200 {"playerId","token"};
    //                             body {"playerId","token"}: the same player again, or 401
    //   POST /v1/cloud/<name>     Authorization: Bearer <token>; body empty or a JSON object of arguments;
    //                             401 for an unknown token, 404 for an unknown function
    //   POST /v1/cloud/AcknowledgeDay  body {"day": "<currentDay of a HasPassedDay reply>"}: 200 {}, or 400
    BackendResponse Handle(const BackendRequest& request);

    // The operations behind the routes.
    BackendCredentials SignUpAnonymous();
    // True when the id exists and the token is its own.
    bool Verify(std::string_view playerId, std::string_view token);
    // The player a token belongs to.
    std::optional<std::string> PlayerOfToken(std::string_view token);
    // "HasPassedDay" for the player: today against the last day. It changes nothing: the day stays passed
    // until the client, having kept its reset, acknowledges it, so a reply lost on the way uses up no day.
    DayCheck HasPassedDay(const std::string& playerId);
    // "AcknowledgeDay": the last day becomes `day` (at most today); an earlier day changes nothing.
    void AcknowledgeDay(const std::string& playerId, std::int64_t day);

    std::int64_t Today() const;
    std::int64_t PlayerCount();

    // server/backend.sqlite3 in the data folder: $TUMBLIX_DATA_DIR, else $XDG_DATA_HOME/tumblix, else
    // ~/.local/share/tumblix.
    static std::filesystem::path DefaultServerDatabase();

    // "2027-01-01T00:00:00Z" for a day number.
    static std::string DayToText(std::int64_t day);
    // The day number of DayToText's text; none for any other text.
    static std::optional<std::int64_t> DayOfText(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tumblix

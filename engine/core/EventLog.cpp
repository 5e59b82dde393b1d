/*
 * Writes events as JSON lines to one process-wide file and then tells the observers about them.
 * The file and the observer list are independent: closing or reopening the file keeps the
 * observers, and they are called with no file open.
 */
#include "engine/core/EventLog.h"

#include "engine/core/Log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tumblix {
namespace {

struct State {
    std::FILE* file = nullptr;
    std::chrono::steady_clock::time_point opened;
    std::vector<std::function<void(const std::string&)>> observers;
    bool observing = false;
    // Closes a file still open when the process exits normally.
    ~State() {
        if (file) std::fclose(file);
    }
};

State& S() {
    static State s;
    return s;
}

void WriteLine(State& s, const std::string& event, const nlohmann::ordered_json& fields) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.opened).count();
    nlohmann::ordered_json line;
    // Rounded to milliseconds: 1.23456 is written as 1.235.
    line["t"] = std::round(t * 1000.0) / 1000.0;
    line["event"] = event;
    // Fields are added after the two standard keys, so one named "t" or "event" replaces that
    // value.
    if (fields.is_object())
        for (const auto& [key, value] : fields.items())
            line[key] = value;
    // Peer-supplied texts (nick names, room names) may hold bytes that are not UTF-8.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), s.file);
    std::fflush(s.file);
}

} // namespace

bool EventLog::Open(const std::filesystem::path& path) {
    // Closes the file of an earlier Open first, which would otherwise leak.
    Close();
    State& s = S();
    s.file = std::fopen(path.c_str(), "w");
    if (!s.file) {
        Debug::LogError("event log: cannot write " + path.string());
        return false;
    }
    s.opened = std::chrono::steady_clock::now();
    return true;
}

void EventLog::Close() {
    State& s = S();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool EventLog::IsOpen() {
    return S().file != nullptr;
}

void EventLog::Write(const std::string& event, const nlohmann::ordered_json& fields) {
    State& s = S();
    if (s.file) WriteLine(s, event, fields);
    // An observer that calls Write gets its line written but starts no second round, which could
    // recurse without end.
    if (!s.observing) {
        s.observing = true;
        // A copy, since an observer may add or clear observers while the loop runs.
        const auto observers = s.observers;
        for (const auto& observer : observers)
            Guarded([&] { observer(event); });
        s.observing = false;
    }
}

void EventLog::AddObserver(std::function<void(const std::string& event)> observer) {
    S().observers.push_back(std::move(observer));
}

void EventLog::ClearObservers() {
    S().observers.clear();
}

} // namespace tumblix

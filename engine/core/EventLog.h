// The event log for operators and end-to-end tests: one JSON object per line, appended and flushed as each
// event happens, so a killed client leaves every line it wrote whole. Writing is a no-op until Open.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace tumblix {

class EventLog {
public:
    // Starts a new file (an existing one is replaced); false with an error line when it cannot be opened.
    static bool Open(const std::filesystem::path& path);
    static void Close();
    static bool IsOpen();

    // {"t": seconds since Open, "event": event, ...fields}; fields must be an object (or null).
    static void Write(const std::string& event, const nlohmann::ordered_json& fields = {});
    // Observers are told of every event, after its line, whether or not a file is open (tools that act
    // on events or add lines of their own); an event written by an observer is not observed again.
    static void AddObserver(std::function<void(const std::string& event)> observer);
    static void ClearObservers();
};

} // namespace tumblix

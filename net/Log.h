// The networking core's log: lines of free text at two levels through one replaceable sink, so the core
// needs no engine. The engine's networking service plugs the engine log in; tumblix-server prints them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tumblix::netlog {

enum class Level { Info, Error };
using Sink = std::function<void(Level, const std::string&)>;

// Replaces the sink and returns the previous one; an empty sink writes to standard error.
Sink SetSink(Sink sink);
void Info(const std::string& text);
void Error(const std::string& text);

// At most one line per kind and second, so a flood cannot flood the log; the lines held back meanwhile
// are counted in the next one that passes.
class Throttle {
public:
    void Info(std::string_view kind, int64_t nowMs, const std::string& text);
    // Whether a line of this kind would pass now.
    bool Due(std::string_view kind, int64_t nowMs) const;

private:
    struct Kind {
        int64_t at = INT64_MIN / 2;
        uint64_t held = 0;
    };
    std::unordered_map<std::string, Kind> kinds_;
};

} // namespace tumblix::netlog

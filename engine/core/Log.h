// The debug log: information, error and exception lines of free text, with a replaceable sink.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tumblix {

enum class LogLevel { Info, Error, Exception };

class Debug {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Log(std::string_view message);
    static void LogError(std::string_view message);
    static void LogException(const std::exception& e);
    static void LogException(std::string_view what);

    // Replaces the sink and returns the previous one; an empty sink restores the console.
    static Sink SetSink(Sink sink);
};

// Runs `f` as a callback: what it throws is logged and the caller goes on. False when it threw.
template <class F> bool Guarded(F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::LogException("unknown exception");
    }
    return false;
}

// Collects every log line while alive (tests); nests by restoring the previous sink.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    int Count(LogLevel level) const;
    int Count(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Debug::Sink previous_;
    bool echo_;
};

} // namespace tumblix

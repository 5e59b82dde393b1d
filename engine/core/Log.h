// The debug log: information, error and exception lines of free text, with a replaceable sink.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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

// Collects every log line while alive (tests); nests by restoring the previous sink. Lines may come from
// any thread: appending and the queries lock; Lines() is for reading once the other threads are quiet.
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

    const std::vector<Line>& Lines() const { return shared_->lines; }
    std::vector<Line> Snapshot() const;
    bool Contains(std::string_view fragment) const;
    int Count(LogLevel level) const;
    int Count(std::string_view fragment) const;
    void Clear();

private:
    // Shared with the sink, which a thread may still hold a copy of after this capture has gone.
    struct Shared {
        std::mutex mutex;
        std::vector<Line> lines;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    Debug::Sink previous_;
};

} // namespace tumblix

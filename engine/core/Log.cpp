/*
 * Sends each log line to the installed sink, or to the console when none is set. The sink is one
 * process-wide value behind a mutex, and LogCapture swaps in its own to collect lines, then puts
 * the earlier one back.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace tumblix {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

// Callers hold SinkMutex while they touch the returned reference.
Debug::Sink& CurrentSink() {
    static Debug::Sink sink;
    return sink;
}

void Console(LogLevel level, const std::string& text) {
    FILE* out = level == LogLevel::Info ? stdout : stderr;
    const char* tag = level == LogLevel::Info ? "" : level == LogLevel::Error ? "error: " : "exception: ";
    std::fprintf(out, "%s%s\n", tag, text.c_str());
    // Flushed per line, so the text is out even if the process aborts right afterwards.
    std::fflush(out);
}

void Write(LogLevel level, std::string_view message) {
    std::string text(message);
    Debug::Sink sink;
    {
        // The sink is copied under the lock but called after its release, so a sink may itself log
        // or replace the sink without deadlocking.
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink)
        sink(level, text);
    else
        Console(level, text);
}

} // namespace

void Debug::Log(std::string_view message) {
    Write(LogLevel::Info, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogLevel::Error, message);
}
void Debug::LogException(const std::exception& e) {
    Write(LogLevel::Exception, e.what());
}
void Debug::LogException(std::string_view what) {
    Write(LogLevel::Exception, what);
}

Debug::Sink Debug::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture(bool echo) {
    // The lambda holds its own reference to the shared lines, so a copy still running on another
    // thread after the capture has ended writes to live memory.
    previous_ = Debug::SetSink([shared = shared_, echo](LogLevel level, const std::string& text) {
        {
            std::lock_guard lock(shared->mutex);
            shared->lines.push_back({level, text});
        }
        if (echo) Console(level, text);
    });
}

// Nested captures must end in reverse order of creation, since each one restores the sink it
// found.
LogCapture::~LogCapture() {
    Debug::SetSink(std::move(previous_));
}

bool LogCapture::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

std::vector<LogCapture::Line> LogCapture::Snapshot() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->lines;
}

void LogCapture::Clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->lines.clear();
}

int LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(shared_->mutex);
    int n = 0;
    for (const auto& l : shared_->lines)
        n += l.level == level;
    return n;
}

// Counts matching lines, not occurrences: "aa" searched for "a" adds 1. An empty fragment matches
// every line.
int LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(shared_->mutex);
    int n = 0;
    for (const auto& l : shared_->lines)
        n += l.text.find(fragment) != std::string::npos;
    return n;
}

} // namespace tumblix

/*
 * Passes each line of text to the installed sink, or to standard error while that is empty; the
 * throttle counts what it holds back per kind.
 */
#include "net/Log.h"

#include <cstdio>

namespace tumblix::netlog {

namespace {

// Built on first use, so logging works even while other files' statics are being initialised.
Sink& Current() {
    static Sink sink;
    return sink;
}

void Write(Level level, const std::string& text) {
    if (const Sink& sink = Current()) {
        sink(level, text);
        return;
    }
    std::fprintf(stderr, "%s%s\n", level == Level::Error ? "error: " : "", text.c_str());
}

} // namespace

Sink SetSink(Sink sink) {
    Sink previous = std::move(Current());
    Current() = std::move(sink);
    return previous;
}

void Info(const std::string& text) {
    Write(Level::Info, text);
}

void Error(const std::string& text) {
    Write(Level::Error, text);
}

bool Throttle::Due(std::string_view kind, int64_t nowMs) const {
    auto it = kinds_.find(std::string(kind));
    return it == kinds_.end() || nowMs - it->second.at >= 1000;
}

void Throttle::Info(std::string_view kind, int64_t nowMs, const std::string& text) {
    Kind& k = kinds_[std::string(kind)];
    if (nowMs - k.at < 1000) {
        // `at` stays put: after a line at 0 ms, those up to 999 are counted and 1000 passes.
        ++k.held;
        return;
    }
    k.at = nowMs;
    if (k.held == 0) {
        netlog::Info(text);
    } else {
        netlog::Info(text + " (and " + std::to_string(k.held) + " more like it before)");
        k.held = 0;
    }
}

} // namespace tumblix::netlog

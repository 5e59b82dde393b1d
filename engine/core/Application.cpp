/*
 * Holds the reported platform and the recently opened links in one process-wide state, which Reset
 * replaces as a whole. OpenURL checks a link, records it and logs it; a refused link leaves the
 * list untouched.
 */
#include "engine/core/Application.h"

#include "engine/core/Log.h"

namespace tumblix {
namespace {

struct State {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::vector<std::string> opened;
};

State& S() {
    static State s;
    return s;
}

// A browser is handed one token: anything that would split it or end up in a log line unescaped is refused.
bool Printable(std::string_view url) {
    // Unsigned, so that bytes of 0x80 and up, as in UTF-8 text, compare as large values and pass;
    // as negative chars they would fall under the 0x20 test.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

} // namespace

const char* ToString(RuntimePlatform platform) {
    switch (platform) {
    case RuntimePlatform::LinuxPlayer:
        return "LinuxPlayer";
    case RuntimePlatform::Android:
        return "Android";
    case RuntimePlatform::IPhonePlayer:
        return "IPhonePlayer";
    case RuntimePlatform::OSXPlayer:
        return "OSXPlayer";
    }
    return "Unknown";
}

RuntimePlatform Application::platform() {
    return S().platform;
}
void Application::SetPlatform(RuntimePlatform platform) {
    S().platform = platform;
}

bool Application::OpenURL(std::string_view url) {
    if (url.empty() || !Printable(url)) {
        Debug::LogError(
            "OpenURL: not a link that can be opened (empty, or with spaces or control characters)");
        return false;
    }
    auto& opened = S().opened;
    // Dropping the oldest before adding keeps the list at 32 at most: the 33rd link pushes out the
    // first.
    if (opened.size() >= kOpenedUrlsKept) opened.erase(opened.begin());
    opened.emplace_back(url);
    Debug::Log("OpenURL: " + opened.back());
    return true;
}

const std::vector<std::string>& Application::OpenedURLs() {
    return S().opened;
}

void Application::Reset() {
    S() = State{};
}

} // namespace tumblix

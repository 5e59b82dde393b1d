// What the program knows of the device it runs on, and opening a link in the browser. Nothing is launched:
// the links asked for are recorded, so the game's buttons can be checked and a later window can act on them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tumblix {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, OSXPlayer };

// "LinuxPlayer", "Android", "IPhonePlayer", "OSXPlayer": the texts the game logs.
const char* ToString(RuntimePlatform platform);

class Application {
public:
    // LinuxPlayer unless set (tests and runs that play a phone).
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);

    // Records the link and logs it; an empty link, or one with spaces or control characters, is an error
    // line and false.
    static bool OpenURL(std::string_view url);
    // The links opened so far, oldest first; only the most recent kOpenedUrlsKept are kept.
    static const std::vector<std::string>& OpenedURLs();
    static constexpr size_t kOpenedUrlsKept = 32;

    // Back to LinuxPlayer with no links recorded (the engine's Reset calls it).
    static void Reset();
};

} // namespace tumblix

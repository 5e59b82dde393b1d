// The autopilot: a test driver that plays one match as a player would. It presses the lobby's and the finish
// screens' buttons through the UI driver, steers the local player with the keyboard axes and jump along the
// route kept beside each show map, and quits the client once it is back in the menu after the match.
// The game does not know it is there: it only sees buttons pressed and keys held.
#pragma once

#include <string>

namespace tumblix::client {

struct AutopilotSettings {
    int startPlayers = 0;        // the master presses start once this many are in the room (0: never)
    double limitSeconds = 0;     // give up, with exit status 1, after this long (0: no limit)
    double jumpEverySeconds = 0; // also jump this often while steering (0: only where the route says)
    std::string searchWhen;      // look for a room only once this file exists (a harness's go signal)
};

class Autopilot {
public:
    // Hooks into the engine's frame; call once, after the engine's clock is set.
    static void Start(const AutopilotSettings& settings);
    // 0 after a match played to the menu; 1 when it gave up; -1 while it runs (or was never started).
    static int ExitStatus();
};

} // namespace tumblix::client

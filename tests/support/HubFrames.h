// Frames of a test that runs the engine's client against the in-process hub with scripted peers.
#pragma once

#include "engine/core/Engine.h"

namespace tumblix::testing {

// Each frame: 20 ms on the hub (the peers served every millisecond), then one engine frame.
template <class Hub, class Peers> void HubFrames(Hub& hub, Peers& peers, int n) {
    for (int i = 0; i < n; ++i) {
        hub.Advance(20, [&peers] {
            for (auto& p : peers)
                p->conn.Service();
        });
        Engine::Step(0.02);
    }
}

} // namespace tumblix::testing

// A particle effect as the game drives it: play, stop, clear, start colour, placed by its transform.
// Nothing is simulated; each request is kept with where and in what colour it happened.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Types.h"

#include <vector>

namespace tumblix {

class ParticleSystem : public Component {
public:
    // Seconds one play lasts unless it loops.
    float duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds < 0 ? 0 : seconds; }
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    const Color& startColor() const { return startColor_; }
    void SetStartColor(const Color& c) { startColor_ = c; }

    // Restarts; on an object inactive in the hierarchy it does nothing (as the engine has it).
    void Play();
    void Stop();
    void Clear();
    bool isPlaying() const;

    enum class Op { Play, Stop, Clear };
    struct Request {
        Op op;
        Vector3 position; // world position of the system then
        Color color;      // start colour then
        float time;       // game time
    };
    const std::vector<Request>& history() const { return history_; }
    int playCount() const;

    void OnDisable() override { playing_ = false; }

private:
    float duration_ = 5;
    bool loop_ = false;
    Color startColor_{1, 1, 1, 1};
    bool playing_ = false;
    float startedAt_ = 0;
    std::vector<Request> history_;
};

} // namespace tumblix

/*
 * Keeps a playing flag and a start time, and logs each accepted request with the position and
 * colour of that moment.
 */
#include "engine/av/ParticleSystem.h"
#include "engine/core/RecentLog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace tumblix {

void ParticleSystem::Play() {
    if (!gameObject().activeInHierarchy()) return;
    playing_ = true;
    startedAt_ = Time::time();
    AppendRecent(history_, Request{Op::Play, transform().position(), startColor_, Time::time()});
}

void ParticleSystem::Stop() {
    playing_ = false;
    AppendRecent(history_, Request{Op::Stop, transform().position(), startColor_, Time::time()});
}

void ParticleSystem::Clear() {
    // Only recorded: the playing state is left as it was.
    AppendRecent(history_, Request{Op::Clear, transform().position(), startColor_, Time::time()});
}

bool ParticleSystem::isPlaying() const {
    // The flag stays set when a play runs out, so the end is worked out here: started at 10 with
    // duration 5, it plays until just before 15.
    return playing_ && (loop_ || Time::time() - startedAt_ < duration_);
}

int ParticleSystem::playCount() const {
    return static_cast<int>(
        std::count_if(history_.begin(), history_.end(), [](const Request& r) { return r.op == Op::Play; }));
}

} // namespace tumblix

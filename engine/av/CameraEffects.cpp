/*
 * Plays go into one process-wide record with two lists: a history of what was asked for and the
 * effects still running. CameraEffect::Play appends to both, and Sample sums the running effects'
 * contributions at a given time. Each contribution is computed afresh from the time since its
 * start, so no offset builds up from frame to frame.
 */
#include "engine/av/CameraEffects.h"
#include "engine/core/RecentLog.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {
struct Active {
    CameraEffectKind kind;
    float start, duration, intensity;
};

struct Record {
    std::vector<CameraEffects::Played> list;
    std::vector<Active> active;
    Record() {
        // Runs at the first use of R(); the record is a function-local static, so the captured
        // pointer stays valid for the program's run.
        Engine::onReset().Add([this] {
            list.clear();
            active.clear();
        });
    }
};
Record& R() {
    static Record r;
    return r;
}

constexpr float kPi = 3.14159265f;

// A tremble that never repeats within a play: three sines of unrelated frequencies per axis.
Vector3 Tremble(float t) {
    return {0.6f * std::sin(t * 71.0f) + 0.4f * std::sin(t * 113.0f + 1.3f),
            0.6f * std::sin(t * 89.0f + 0.7f) + 0.4f * std::sin(t * 131.0f + 2.1f), 0};
}

void Add(const Active& e, float time, CameraShake& out) {
    const float t = time - e.start;
    // The play covers start up to but not including start + duration, so u below stays in 0..1 and
    // the division never sees zero.
    if (!(e.duration > 0) || t < 0 || t >= e.duration) return;
    const float u = t / e.duration; // 0..1 over the play
    const float a = e.intensity;
    switch (e.kind) {
    case CameraEffectKind::Impulse: {
        // A kick that swings back and forth three times as it dies away.
        const float swing = std::exp(-4 * u) * std::sin(6 * kPi * u);
        out.offset += Vector3(0.3f * swing, swing, 0) * a;
        break;
    }
    case CameraEffectKind::Shake:
        out.offset += Tremble(t) * (a * (1 - u));
        break;
    case CameraEffectKind::Zoom:
        // Half a sine wave: with intensity 10 the view is 10 degrees narrower at u = 0.5 and
        // unchanged at both ends.
        out.fieldOfView -= a * std::sin(kPi * u);
        out.offset += Tremble(t) * (0.01f * a * (1 - u));
        break;
    case CameraEffectKind::ZoomRotation:
        out.fieldOfView -= a * std::sin(kPi * u);
        out.roll += 0.5f * a * std::sin(kPi * u);
        break;
    }
}

void Prune(float time) {
    auto& active = R().active;
    std::erase_if(active, [time](const Active& e) { return !(time - e.start < e.duration); });
}
} // namespace

void CameraEffect::Play() const {
    AppendRecent(R().list, CameraEffects::Played{name, kind, Time::time(), Time::frameCount()});
    // Checked after the history entry, so a play with no usable duration still counts as asked
    // for. The negated test also turns away NaN.
    if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(intensity)) return;
    // Finished effects go first, so that they don't cost a running one its place; new ones are
    // added at the back, which makes the front the oldest.
    Prune(Time::time());
    auto& active = R().active;
    if (static_cast<int>(active.size()) >= CameraEffects::kMaxPlaying) active.erase(active.begin());
    active.push_back({kind, Time::time(), duration, intensity});
}

const std::vector<CameraEffects::Played>& CameraEffects::played() {
    return R().list;
}

int CameraEffects::Count(const std::string& name) {
    return static_cast<int>(std::count_if(R().list.begin(), R().list.end(),
                                          [&](const CameraEffects::Played& p) { return p.name == name; }));
}

void CameraEffects::Clear() {
    R().list.clear();
    R().active.clear();
}

CameraShake CameraEffects::Sample(float time) {
    CameraShake out;
    for (const Active& e : R().active)
        Add(e, time, out);
    return out;
}

CameraShake CameraEffects::Current() {
    return Sample(Time::time());
}

int CameraEffects::playing() {
    Prune(Time::time());
    return static_cast<int>(R().active.size());
}

} // namespace tumblix

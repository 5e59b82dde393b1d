#include "engine/av/CameraEffects.h"
#include "engine/core/RecentLog.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace tumblix {

namespace {
struct Record {
    std::vector<CameraEffects::Played> list;
    Record() {
        Engine::onReset().Add([this] { list.clear(); });
    }
};
Record& R() {
    static Record r;
    return r;
}
} // namespace

void CameraEffect::Play() const {
    AppendRecent(R().list, CameraEffects::Played{name, kind, Time::time(), Time::frameCount()});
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
}

} // namespace tumblix

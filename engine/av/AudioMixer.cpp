/*
 * Builds the group tree and holds the exposed parameters by name. AddGroup walks down from the
 * master group and FindMatchingGroups searches the whole tree by path. Parameters are separate
 * from the tree: a value has to be exposed before SetFloat can change it, and it stays within the
 * range given then.
 */
#include "engine/av/AudioMixer.h"
#include "engine/core/RecentLog.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tumblix {

AudioMixer::AudioMixer(std::string name)
    : name_(std::move(name)), master_(std::make_shared<AudioMixerGroup>("Master", "Master")) {}

AudioMixerGroupRef AudioMixer::AddGroup(const std::string& path) {
    std::vector<std::string> names;
    // Splits at the slashes: "Master/SFX" gives "Master" and "SFX", while "Master//SFX" and
    // "Master/" give an empty name and are refused. The whole path is checked before a group is
    // made, so a refused one leaves the tree as it was.
    for (std::size_t start = 0;;) {
        const auto slash = path.find('/', start);
        names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (names.front() != "Master" ||
        std::any_of(names.begin(), names.end(), [](auto& n) { return n.empty(); })) {
        Debug::LogError("AudioMixer '" + name_ + "': group path '" + path + "' is not under Master");
        return nullptr;
    }
    AudioMixerGroupRef group = master_;
    for (std::size_t i = 1; i < names.size(); ++i) {
        auto& kids = group->children_;
        auto it = std::find_if(kids.begin(), kids.end(), [&](auto& g) { return g->name() == names[i]; });
        if (it == kids.end()) {
            kids.push_back(std::make_shared<AudioMixerGroup>(names[i], group->path() + "/" + names[i]));
            // Adding to the vector may move its elements, so the iterator is taken afresh.
            it = kids.end() - 1;
        }
        group = *it;
    }
    return group;
}

void AudioMixer::ExposeParameter(const std::string& name, float value, float min, float max) {
    // The designer's value is clamped as well, so ClearFloat returns to a value in range. The
    // range must have min no greater than max.
    value = std::clamp(value, min, max);
    parameters_[name] = {value, value, min, max};
}

std::vector<AudioMixerGroupRef> AudioMixer::FindMatchingGroups(const std::string& subPath) const {
    std::vector<AudioMixerGroupRef> out;
    auto matches = [&](const std::string& path) {
        // Looking for "FX" in "Master/SFX" finds it at 8, after an "S", so it does not match;
        // "SFX" at 7 follows a slash and does. Only the start is checked, so "SF" matches too.
        for (auto at = path.find(subPath); at != std::string::npos; at = path.find(subPath, at + 1))
            if (at == 0 || path[at - 1] == '/') return true;
        return false;
    };
    std::function<void(const AudioMixerGroupRef&)> walk = [&](const AudioMixerGroupRef& g) {
        if (matches(g->path())) out.push_back(g);
        for (auto& child : g->children())
            walk(child);
    };
    walk(master_);
    return out;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
    auto it = parameters_.find(name);
    const bool accepted = it != parameters_.end() && !std::isnan(value);
    // Recorded before the refusals below, so unknown names and NaN also appear in the history.
    AppendRecent(history_, Set{name, value, accepted});
    if (it == parameters_.end()) return false;
    // NaN must be stopped here because clamp would let it through; infinities are simply clamped
    // to the limits.
    if (std::isnan(value)) {
        Debug::LogError("AudioMixer '" + name_ + "': NaN refused for '" + name + "'");
        return false;
    }
    it->second.value = std::clamp(value, it->second.min, it->second.max);
    return true;
}

// On false the caller's value is left untouched, so it can hold a default beforehand.
bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    value = it->second.value;
    return true;
}

// This does not go into the history, which holds SetFloat calls only.
bool AudioMixer::ClearFloat(const std::string& name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second.value = it->second.designValue;
    return true;
}

} // namespace tumblix

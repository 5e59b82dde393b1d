// The audio mixer asset: a tree of groups under "Master", found by path, and exposed float parameters
// (volumes in decibels) that code sets by name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tumblix {

class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    const std::string& name() const { return name_; }
    // "Master/SFX/Footsteps".
    const std::string& path() const { return path_; }
    const std::vector<std::shared_ptr<AudioMixerGroup>>& children() const { return children_; }

private:
    friend class AudioMixer;
    std::string name_;
    std::string path_;
    std::vector<std::shared_ptr<AudioMixerGroup>> children_;
};

using AudioMixerGroupRef = std::shared_ptr<AudioMixerGroup>;

class AudioMixer {
public:
    // Volume parameters live in this range; a set outside it is clamped (0 linear gives -inf dB).
    static constexpr float kMinDecibels = -80.0f;
    static constexpr float kMaxDecibels = 20.0f;

    explicit AudioMixer(std::string name = "Mixer");
    const std::string& name() const { return name_; }
    const AudioMixerGroupRef& master() const { return master_; }

    // Designer set-up. Groups along the path are made as needed, children in the order they are added;
    // the path starts at "Master". A path outside the master group is an error line and gives none.
    AudioMixerGroupRef AddGroup(const std::string& path);
    void ExposeParameter(const std::string& name, float value, float min = kMinDecibels,
                         float max = kMaxDecibels);

    // Groups whose path holds subPath starting at the beginning of one of its names ("Master" gives every
    // group, "SFX" gives "Master/SFX" and what lies below it), in tree order (parents before children).
    std::vector<AudioMixerGroupRef> FindMatchingGroups(const std::string& subPath) const;

    // False for a name that is not exposed; a NaN value is refused with an error line, the old value kept.
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;
    // Back to the designer's value.
    bool ClearFloat(const std::string& name);

    struct Set {
        std::string name;
        float value; // as asked, before clamping
        bool accepted;
    };
    // Every SetFloat call, in order.
    const std::vector<Set>& history() const { return history_; }

private:
    struct Parameter {
        float value, designValue, min, max;
    };
    std::string name_;
    AudioMixerGroupRef master_;
    std::map<std::string, Parameter> parameters_;
    std::vector<Set> history_;
};

using AudioMixerRef = std::shared_ptr<AudioMixer>;

} // namespace tumblix

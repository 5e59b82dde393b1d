// The animator as the game drives it: typed parameters declared by the designer's controller, set by code,
// the update mode, and states asked for by name. Every request is kept in order so tests can read it.
#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

namespace tumblix {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
enum class AnimatorUpdateMode { Normal, AnimatePhysics, UnscaledTime };

class Animator : public Component {
public:
    // The controller's parameters (designer data). Redeclaring a name replaces it.
    void AddParameter(const std::string& name, AnimatorControllerParameterType type, float defaultValue = 0);
    bool HasParameter(const std::string& name) const;

    // An unknown name or a parameter of another type is an error line and changes nothing.
    void SetFloat(const std::string& name, float value);
    void SetInteger(const std::string& name, int value);
    void SetBool(const std::string& name, bool value);
    // A trigger stays set until reset (no state machine here consumes it).
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    float GetFloat(const std::string& name) const;
    int GetInteger(const std::string& name) const;
    // Also reads a trigger.
    bool GetBool(const std::string& name) const;
    // As GetFloat and GetBool, but a name the controller does not declare reads as the fallback, with no
    // error.
    float GetFloatOr(const std::string& name, float fallback) const;
    bool GetBoolOr(const std::string& name, bool fallback) const;

    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode mode);
    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

    void Play(const std::string& stateName);
    const std::string& currentState() const { return state_; }

    enum class Op { SetFloat, SetInteger, SetBool, SetTrigger, ResetTrigger, Play, SetUpdateMode };
    struct Request {
        Op op;
        std::string name; // parameter or state; empty for SetUpdateMode
        float value;      // the value set (bools and triggers as 0/1, the mode as its number)
        std::int64_t frame;
        bool applied; // false when refused
    };
    const std::vector<Request>& history() const { return history_; }
    // How often a parameter was set (refused requests not counted).
    int CountSets(const std::string& name) const;
    void ClearHistory() { history_.clear(); }

private:
    struct Parameter {
        AnimatorControllerParameterType type;
        float value;
    };
    Parameter* Find(const std::string& name, AnimatorControllerParameterType type, const char* what);
    // A name not declared is an error line, or only sets *missing when that is given.
    const Parameter* Find(const std::string& name, AnimatorControllerParameterType type, const char* what,
                          bool readTrigger = false, bool* missing = nullptr) const;
    void Record(Op op, const std::string& name, float value, bool applied);

    std::unordered_map<std::string, Parameter> parameters_; // looked up by name every frame: hashed
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    float speed_ = 1;
    std::string state_;
    std::vector<Request> history_;
};

} // namespace tumblix

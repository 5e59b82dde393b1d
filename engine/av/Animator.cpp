/*
 * Keeps named, typed values and a log of the requests made on them. A setter looks its parameter
 * up through Find, writes the value if the name and type fit, and then records the request with
 * whether it was applied. Getters share the same lookup but leave no record. The four types are
 * all stored as one float, so the type check in Find is what keeps them apart.
 */
#include "engine/av/Animator.h"
#include "engine/core/RecentLog.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace tumblix {

namespace {
// Gives the type names for Find's error line; the "?" is reached only by a value outside the enum.
const char* ToString(AnimatorControllerParameterType t) {
    switch (t) {
    case AnimatorControllerParameterType::Float:
        return "float";
    case AnimatorControllerParameterType::Int:
        return "int";
    case AnimatorControllerParameterType::Bool:
        return "bool";
    case AnimatorControllerParameterType::Trigger:
        return "trigger";
    }
    return "?";
}
} // namespace

// Redeclaring also puts the value back to the default, whatever code had set before.
void Animator::AddParameter(const std::string& name, AnimatorControllerParameterType type,
                            float defaultValue) {
    parameters_[name] = {type, defaultValue};
}

bool Animator::HasParameter(const std::string& name) const {
    return parameters_.count(name) != 0;
}

// Gives null for an unknown name or a wrong type. It only ever sets *missing to true, so the
// caller must start it at false; a wrong type leaves it false and logs an error even when missing
// is given.
const Animator::Parameter* Animator::Find(const std::string& name, AnimatorControllerParameterType type,
                                          const char* what, bool readTrigger, bool* missing) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        if (missing) {
            *missing = true;
            return nullptr;
        }
        Debug::LogError("Animator on '" + gameObject().name() + "': " + what + ": parameter '" + name +
                        "' does not exist");
        return nullptr;
    }
    // The allowance goes one way and only for reading: GetBool may read a trigger, but SetBool on
    // a trigger is refused, as is reading a bool as a trigger.
    const bool triggerAsBool = readTrigger && type == AnimatorControllerParameterType::Bool &&
                               it->second.type == AnimatorControllerParameterType::Trigger;
    if (it->second.type != type && !triggerAsBool) {
        Debug::LogError("Animator on '" + gameObject().name() + "': " + what + ": parameter '" + name +
                        "' is a " + ToString(it->second.type));
        return nullptr;
    }
    return &it->second;
}

Animator::Parameter* Animator::Find(const std::string& name, AnimatorControllerParameterType type,
                                    const char* what) {
    // The const overload does the search so the rules exist once. Casting const away is sound
    // because this method runs on a non-const animator.
    return const_cast<Parameter*>(static_cast<const Animator*>(this)->Find(name, type, what, false));
}

// Called for refused requests too, so the history shows what was asked as well as what took
// effect.
void Animator::Record(Op op, const std::string& name, float value, bool applied) {
    AppendRecent(history_, Request{op, name, value, Time::frameCount(), applied});
}

void Animator::SetFloat(const std::string& name, float value) {
    auto* p = Find(name, AnimatorControllerParameterType::Float, "SetFloat");
    if (p) p->value = value;
    Record(Op::SetFloat, name, value, p != nullptr);
}

void Animator::SetInteger(const std::string& name, int value) {
    auto* p = Find(name, AnimatorControllerParameterType::Int, "SetInteger");
    // A float holds whole numbers exactly up to 16,777,216; larger ones may be rounded.
    if (p) p->value = static_cast<float>(value);
    Record(Op::SetInteger, name, static_cast<float>(value), p != nullptr);
}

void Animator::SetBool(const std::string& name, bool value) {
    auto* p = Find(name, AnimatorControllerParameterType::Bool, "SetBool");
    if (p) p->value = value ? 1.0f : 0.0f;
    Record(Op::SetBool, name, value ? 1.0f : 0.0f, p != nullptr);
}

void Animator::SetTrigger(const std::string& name) {
    auto* p = Find(name, AnimatorControllerParameterType::Trigger, "SetTrigger");
    if (p) p->value = 1;
    Record(Op::SetTrigger, name, 1, p != nullptr);
}

void Animator::ResetTrigger(const std::string& name) {
    auto* p = Find(name, AnimatorControllerParameterType::Trigger, "ResetTrigger");
    if (p) p->value = 0;
    Record(Op::ResetTrigger, name, 0, p != nullptr);
}

float Animator::GetFloat(const std::string& name) const {
    auto* p = Find(name, AnimatorControllerParameterType::Float, "GetFloat");
    return p ? p->value : 0.0f;
}

int Animator::GetInteger(const std::string& name) const {
    auto* p = Find(name, AnimatorControllerParameterType::Int, "GetInteger");
    return p ? static_cast<int>(p->value) : 0;
}

bool Animator::GetBool(const std::string& name) const {
    auto* p = Find(name, AnimatorControllerParameterType::Bool, "GetBool", true);
    return p && p->value != 0;
}

float Animator::GetFloatOr(const std::string& name, float fallback) const {
    bool missing = false;
    auto* p = Find(name, AnimatorControllerParameterType::Float, "GetFloat", false, &missing);
    // The fallback covers only an undeclared name. With "Speed" declared as an Int, a fallback of
    // 2 is not used: the error is logged and the result is 0.
    return missing ? fallback : p ? p->value : 0.0f;
}

bool Animator::GetBoolOr(const std::string& name, bool fallback) const {
    bool missing = false;
    auto* p = Find(name, AnimatorControllerParameterType::Bool, "GetBool", true, &missing);
    return missing ? fallback : p && p->value != 0;
}

void Animator::SetUpdateMode(AnimatorUpdateMode mode) {
    updateMode_ = mode;
    Record(Op::SetUpdateMode, {}, static_cast<float>(mode), true);
}

void Animator::Play(const std::string& stateName) {
    // The name is taken as it is; there is no list of states to check it against.
    state_ = stateName;
    Record(Op::Play, stateName, 0, true);
}

int Animator::CountSets(const std::string& name) const {
    return static_cast<int>(std::count_if(history_.begin(), history_.end(), [&](const Request& r) {
        // Play is left out because a state may share a parameter's name. ResetTrigger does count,
        // so setting and then resetting a trigger gives 2.
        return r.applied && r.name == name && r.op != Op::Play;
    }));
}

} // namespace tumblix

/*
 * Sends the controlling client's pose and animator parameters as timed snapshots and replays them
 * on the other copies. Each late update in a room takes one of two paths: the controller decides
 * whether a snapshot is due and sends it, while a copy picks the buffered snapshots around a
 * render time slightly in the past and applies a blend of them. Arriving snapshots are checked and
 * buffered in time order between those updates. Both ends must list the same number of animator
 * parameters, because the packed state is refused when its size differs.
 */
#include "net/service/TransformSync.h"

#include "engine/av/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {

// At the default interval of 0.1 s this holds about 3.2 s of motion; beyond it the oldest
// snapshots go first.
constexpr std::size_t kMaxSnapshots = 32;

// a - b in milliseconds, across the wrap of the 32-bit server clock.
int32_t Since(int32_t a, int32_t b) {
    // The subtraction is unsigned because signed overflow is undefined. With a = -2147483646 and b
    // = 2147483646, four ticks apart across the wrap, it gives 4.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

} // namespace

TransformSync::TransformSync() {
    RegisterRpc(kCall, &TransformSync::SyncTransform);
    RegisterRpc(kSnapCall, &TransformSync::SnapTransform);
}

bool TransformSync::Controlled() const {
    const NetworkView* view = networkView();
    return view && view->IsMine();
}

void TransformSync::Awake() {
    sentParameters_.assign(floatParameters.size() + boolParameters.size(), 0.0f);
}

void TransformSync::Teleported() {
    teleported_ = true;
    // Snapshots from before the placement would otherwise still be shown if this client is a copy.
    snapshots_.clear();
}

void TransformSync::SetQuiet(bool quiet) {
    // Only the change from quiet to not quiet asks for a snapshot; repeating the same value does
    // nothing.
    if (quiet_ && !quiet) sendNow_ = true;
    quiet_ = quiet;
}

void TransformSync::LateUpdate() {
    if (!NetworkService::InRoom()) return;
    if (Controlled())
        Send();
    else
        Show();
}

void TransformSync::Send() {
    // Unscaled time keeps the sending pace the same when the game's time scale changes.
    const float now = Time::unscaledTime();
    const Transform& t = transform();
    const Vector3 position = t.position();
    const Quaternion rotation = t.rotation();
    std::vector<float> parameters;
    parameters.reserve(floatParameters.size() + boolParameters.size());
    if (const Animator* a = animator.get()) {
        for (const std::string& name : floatParameters)
            parameters.push_back(a->GetFloat(name));
        for (const std::string& name : boolParameters)
            parameters.push_back(a->GetBool(name) ? 1.0f : 0.0f);
    } else {
        // Zeros keep the state at StateSize() values, which the receiver insists on, even without
        // an animator.
        parameters.assign(floatParameters.size() + boolParameters.size(), 0.0f);
    }
    const bool moved = !sentOnce_ || Distance(position, sentPosition_) > 1e-3f ||
                       Angle(rotation, sentRotation_) > 0.1f || parameters != sentParameters_;
    const bool forced = teleported_ || sendNow_ || now >= nextIdle_;
    // A teleport, the end of quiet or the idle deadline sends regardless of motion; otherwise the
    // object must have moved, not be quiet and have waited out sendInterval.
    if (!forced && !(moved && !quiet_ && now >= nextSend_)) return;
    if (!forced && sentOnce_ && now - sentTime_ < maxSnapshotGap) {
        // Going on as the copies extrapolate: nothing to tell them yet.
        const Vector3 predicted = sentPosition_ + sentVelocity_ * (now - sentTime_);
        bool same = Distance(predicted, position) < predictionTolerance &&
                    Angle(rotation, sentRotation_) < 1.0f && parameters.size() == sentParameters_.size();
        for (std::size_t i = 0; same && i < parameters.size(); ++i)
            same = std::abs(parameters[i] - sentParameters_[i]) < 0.02f;
        if (same) return;
    }

    // The rotation's sign chosen so that w >= 0: the copies rebuild w from the other three.
    const Quaternion q =
        rotation.w < 0 ? Quaternion(-rotation.w, -rotation.x, -rotation.y, -rotation.z) : rotation;
    std::vector<float> state;
    state.reserve(StateSize());
    state.insert(state.end(), {position.x, position.y, position.z, q.x, q.y, q.z});
    state.insert(state.end(), parameters.begin(), parameters.end());
    networkView()->RpcUnreliable(teleported_ ? kSnapCall : kCall, RpcTarget::Others,
                                 NetworkService::ServerTimestamp(), state);

    // Worked out before the sent values below are overwritten, as it needs the previous ones. The
    // first snapshot and a teleport give zero, since a jump is not a motion to predict from.
    sentVelocity_ = sentOnce_ && now > sentTime_ && !teleported_
                        ? (position - sentPosition_) / (now - sentTime_)
                        : Vector3Zero;
    sentTime_ = now;
    sentPosition_ = position;
    sentRotation_ = rotation;
    sentParameters_ = std::move(parameters);
    sentOnce_ = true;
    teleported_ = false;
    sendNow_ = false;
    nextSend_ = now + sendInterval;
    nextIdle_ = now + idleInterval;
}

void TransformSync::SyncTransform(int32_t timestamp, std::vector<float> state, const RpcInfo& info) {
    Receive(timestamp, state, info, false);
}

void TransformSync::SnapTransform(int32_t timestamp, std::vector<float> state, const RpcInfo& info) {
    Receive(timestamp, state, info, true);
}

void TransformSync::Receive(int32_t timestamp, const std::vector<float>& state, const RpcInfo& info,
                            bool snap) {
    const NetworkView* view = networkView();
    // Actor 0 is refused on its own, because ControllerActorNr() also gives 0 when there is no
    // room.
    if (!view || info.sender.actor == 0 || info.sender.actor != view->ControllerActorNr()) {
        Debug::LogError("TransformSync: a snapshot of '" + gameObject().name() + "' from player " +
                        std::to_string(info.sender.actor) + ", who does not control it; ignored");
        return;
    }
    const auto finite = [](float v) { return std::isfinite(v); };
    // One NaN or infinity would spread through the blending into the transform. The squares of x,
    // y and z may sum to slightly over 1 to allow for rounding.
    if (state.size() != StateSize() || !std::all_of(state.begin(), state.end(), finite) ||
        state[3] * state[3] + state[4] * state[4] + state[5] * state[5] > 1.0001f) {
        Debug::LogError("TransformSync: a snapshot of '" + gameObject().name() + "' with " +
                        std::to_string(state.size()) + " values, or values out of range; refused");
        return;
    }
    if (Controlled()) return;
    Snapshot s;
    s.time = timestamp;
    s.position = Vector3(state[0], state[1], state[2]);
    // For x = y = 0 and z = 0.6, w is sqrt(1 - 0.36) = 0.8. The max keeps a sum just over 1 from
    // giving the root of a negative number.
    const float w =
        std::sqrt(std::max(0.0f, 1 - (state[3] * state[3] + state[4] * state[4] + state[5] * state[5])));
    s.rotation = Normalize(Quat(state[3], state[4], state[5], w));
    s.parameters.assign(state.begin() + 6, state.end());

    if (!snapshots_.empty()) {
        const Snapshot& newest = snapshots_.back();
        const int32_t gap = Since(s.time, newest.time);
        // The unreliable channel may deliver late or twice; a gap of 0 is a duplicate and is
        // dropped too. This keeps the buffer in time order, which Show relies on.
        if (gap <= 0 && !snap) return; // older than what is buffered
        // At 60 units per second, a gap of 100 ms allows 6 units; a longer move is treated as a
        // teleport.
        if (gap > 0 && Distance(s.position, newest.position) > teleportSpeed * (gap / 1000.0f)) snap = true;
    }
    if (snap) {
        // Emptying the buffer keeps copies from sliding between the old place and the new one, and
        // the old velocity must not carry on from there.
        snapshots_.clear();
        hasVelocity_ = false;
        Apply(s.position, s.rotation, &s.parameters);
    }
    snapshots_.push_back(std::move(s));
    while (snapshots_.size() > kMaxSnapshots)
        snapshots_.pop_front();
}

void TransformSync::Show() {
    if (snapshots_.empty()) return;
    const int32_t renderTime = Since(NetworkService::ServerTimestamp(),
                                     static_cast<int32_t>(std::lround(interpolationDelay * 1000)));
    // Snapshots wholly behind the render time are no longer needed, but the one just before it is.
    while (snapshots_.size() >= 2 && Since(renderTime, snapshots_[1].time) >= 0)
        snapshots_.pop_front();
    // For a render time of 1050 and snapshots at 900, 1000 and 1100, the loop drops 900 and leaves
    // 1000 and 1100 to blend. One snapshot always remains to hold or extrapolate from.
    const Snapshot& a = snapshots_.front();
    if (snapshots_.size() == 1 || Since(renderTime, a.time) < 0) {
        if (snapshots_.size() == 1 && Since(renderTime, a.time) > 0) {
            // Past the newest: carry on along the last motion for a moment, then hold.
            Vector3 position = a.position;
            if (hasVelocity_) {
                // 500 ms past the newest snapshot still counts as 0.2 s by default, so at 5 units
                // per second the copy stops 1 unit ahead.
                const float ahead = std::min(Since(renderTime, a.time) / 1000.0f, maxExtrapolation);
                position += lastVelocity_ * ahead;
            }
            Apply(position, a.rotation, &a.parameters);
        } else {
            // The render time has not passed the first snapshot yet, so its pose is held until it
            // does.
            Apply(a.position, a.rotation, &a.parameters);
        }
        return;
    }
    const Snapshot& b = snapshots_[1];
    const float span = static_cast<float>(Since(b.time, a.time));
    // Between snapshots at 1000 and 1100, a render time of 1050 gives f = 0.5.
    const float f = span > 0 ? Mathf::Clamp01(Since(renderTime, a.time) / span) : 1.0f;
    // Kept for the frames after b becomes the only snapshot left, when there is no pair to take a
    // velocity from.
    lastVelocity_ = span > 0 ? (b.position - a.position) / (span / 1000.0f) : Vector3Zero;
    hasVelocity_ = span > 0;
    std::vector<float> parameters(a.parameters.size());
    const std::size_t floats = floatParameters.size();
    // Floats blend, while bools, sent as 0 or 1, switch over at the halfway point.
    for (std::size_t i = 0; i < parameters.size() && i < b.parameters.size(); ++i)
        parameters[i] = i < floats ? Mathf::Lerp(a.parameters[i], b.parameters[i], f)
                                   : (f < 0.5f ? a.parameters[i] : b.parameters[i]);
    Apply(Lerp(a.position, b.position, f), Slerp(a.rotation, b.rotation, f), &parameters);
}

void TransformSync::Apply(const Vector3& position, const Quaternion& rotation,
                          const std::vector<float>* parameters) {
    Rigidbody* body = GetComponent<Rigidbody>();
    // An active kinematic body is moved through its own call rather than by writing the transform
    // under it.
    if (body && body->isKinematic() && body->isActiveAndEnabled())
        body->MoveKinematic(position, rotation);
    else
        transform().SetPositionAndRotation(position, rotation);
    Animator* a = animator.get();
    if (!a || !parameters) return;
    const std::size_t floats = floatParameters.size();
    for (std::size_t i = 0; i < parameters->size(); ++i) {
        if (i < floats)
            a->SetFloat(floatParameters[i], (*parameters)[i]);
        else if (i - floats < boolParameters.size())
            a->SetBool(boolParameters[i - floats], (*parameters)[i] > 0.5f);
    }
}

} // namespace tumblix

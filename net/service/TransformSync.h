// Streams a networked object's pose (and a few animator parameters) from the client that controls it to
// every other copy, on the unreliable channel. Copies show the pose a little in the past, interpolated
// between the two snapshots around that time; over a gap they extrapolate briefly, then hold; a teleport
// snaps them.
#pragma once

#include "engine/math/Types.h"
#include "net/service/NetworkBehaviour.h"

#include <deque>
#include <string>
#include <vector>

namespace tumblix {

class Animator;

class TransformSync : public NetworkBehaviour {
public:
    // A snapshot, and a snapshot the copies snap to (a teleport). Short names: they travel ten times a
    // second.
    static constexpr const char* kCall = "Pose";
    static constexpr const char* kSnapCall = "PoseSnap";

    // Seconds between snapshots while the object moves, and while it rests.
    float sendInterval = 0.1f;
    float idleInterval = 1.0f;
    // How far in the past copies show the object, and how far past the newest snapshot they extrapolate.
    float interpolationDelay = 0.1f;
    float maxExtrapolation = 0.2f;
    // A moving object skips a snapshot while it goes on as the last two predict (within this many units, its
    // rotation and parameters unchanged), for at most maxSnapshotGap seconds: the copies extrapolate the
    // same.
    float predictionTolerance = 0.05f;
    float maxSnapshotGap = 0.25f;
    // A move between two snapshots faster than this (units per second) is a teleport: copies snap.
    float teleportSpeed = 60;
    // Parameters of this animator that travel with the pose (floats, then bools), set on the copies.
    Ref<Animator> animator;
    std::vector<std::string> floatParameters;
    std::vector<std::string> boolParameters;

    TransformSync();

    // The object was placed, not moved: the next snapshot leaves at once and copies snap to it.
    void Teleported();
    // While quiet, snapshots leave at the idle interval only (something else carries the motion, as a
    // ragdoll's own stream does); back from quiet, the next one leaves at once.
    void SetQuiet(bool quiet);

    // Handlers of kCall and kSnapCall: the server timestamp of the snapshot and its packed state (position,
    // the rotation's x, y and z with w >= 0, the animator's floats then bools).
    void SyncTransform(int32_t timestamp, std::vector<float> state, const RpcInfo& info);
    void SnapTransform(int32_t timestamp, std::vector<float> state, const RpcInfo& info);

    // A copy's buffered snapshots (tests, overlays).
    int bufferedSnapshots() const { return static_cast<int>(snapshots_.size()); }
    // A copy's motion between the two snapshots it shows (units per second); zero before it has two. A
    // client that comes to control the object carries it on from there.
    Vector3 shownVelocity() const { return hasVelocity_ ? lastVelocity_ : Vector3{0, 0, 0}; }

    void Awake() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "TransformSync"; }

private:
    struct Snapshot {
        int32_t time = 0; // server milliseconds
        Vector3 position{0, 0, 0};
        Quaternion rotation{1, 0, 0, 0};
        std::vector<float> parameters;
    };

    bool Controlled() const;
    void Send();
    void Show();
    void Apply(const Vector3& position, const Quaternion& rotation, const std::vector<float>* parameters);
    void Receive(int32_t timestamp, const std::vector<float>& state, const RpcInfo& info, bool snap);
    std::size_t StateSize() const { return 6 + floatParameters.size() + boolParameters.size(); }

    // Controller's side.
    float nextSend_ = 0;
    float nextIdle_ = 0;
    bool teleported_ = false;
    bool quiet_ = false;
    bool sendNow_ = false;
    Vector3 sentPosition_{0, 0, 0};
    Vector3 sentVelocity_{0, 0, 0}; // between the last two snapshots sent
    float sentTime_ = 0;
    Quaternion sentRotation_{1, 0, 0, 0};
    std::vector<float> sentParameters_;
    bool sentOnce_ = false;
    // Copies' side.
    std::deque<Snapshot> snapshots_;
    Vector3 lastVelocity_{0, 0, 0}; // between the last two snapshots shown
    bool hasVelocity_ = false;
};

} // namespace tumblix

// The networked avatar's root component. On the owner's copy it couples the motor to the ragdoll's balance
// (the motor stops while the ragdoll is down) and streams the ragdoll's bodies while it is off balance; on
// remote copies it switches the controller and motor off, mirrors the owner's balance events and blends its
// ragdoll toward the streamed state. It detaches the ragdoll, and destroys it with the avatar.
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/math/Types.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/PuppetBehaviour.h"
#include "engine/ragdoll/RagdollController.h"
#include "net/service/NetworkBehaviour.h"

#include <limits>
#include <vector>

class CharacterController;

class Character : public tumblix::NetworkBehaviour {
public:
    using Vector3 = tumblix::Vector3;

    tumblix::Ref<tumblix::CharacterMotor> Motor;
    tumblix::Ref<CharacterController> Controller;
    tumblix::Ref<tumblix::PuppetBehaviour> puppet;
    // Seconds between two sync messages.
    float rigidbodySyncInterval = 0.21f;
    // Drift (units) beyond which positions and rotations are synced too; infinity syncs velocities only.
    float rigidbodyPositionTolerance = std::numeric_limits<float>::infinity();
    // Entry i of every sync array belongs to body i.
    std::vector<tumblix::Ref<tumblix::Rigidbody>> syncRigidbodies;
    tumblix::Ref<tumblix::RagdollController> puppetRig;
    float nextSyncTime = 0;
    float syncBlend = 0;
    std::vector<Vector3> velocities;
    std::vector<Vector3> angularVelocities;
    std::vector<Vector3> positions;
    std::vector<Vector3> rotations; // Euler degrees, each 0..360
    bool syncFlag = false;

    Character();

    // Knocks the ragdoll off balance.
    void UnpinPuppet();
    // Balanced again at once, every muscle fully pinned: the avatar was placed standing (a respawn). The
    // motor is the caller's.
    void RestoreBalance();
    // While held, regaining balance leaves the motor off: the rig keeps it off while it hides or respawns
    // the avatar.
    void HoldMotor(bool hold) { motorHeld_ = hold; }
    bool motorHeld() const { return motorHeld_; }
    bool IsBalanced() const;
    // Remote-call handlers. "ResetPuppetJoints" rebuilds the ragdoll.
    void ResetPuppetJoints(const tumblix::RpcInfo& info);
    void RpcLoseBalance(const tumblix::RpcInfo& info);
    void RpcGetUp(const tumblix::RpcInfo& info);
    void RpcSyncRigidbodies(std::vector<Vector3> positions, std::vector<Vector3> rotations,
                            std::vector<Vector3> velocities, std::vector<Vector3> angularVelocities,
                            float blend, const tumblix::RpcInfo& info);
    void RpcSyncRigidbodyVelocities(std::vector<Vector3> velocities, std::vector<Vector3> angularVelocities,
                                    float blend, const tumblix::RpcInfo& info);

    // The avatar a ragdoll belongs to, or none.
    static Character* FromRagdoll(const tumblix::RagdollController* ragdoll);
    // The avatar a collider belongs to: its root capsule while the motor is on, or one of its ragdoll's
    // bodies while the motor is off and the ragdoll on (off balance), so that one of the two meets the
    // course's triggers. A hidden avatar (both off) belongs to none; so does anything else.
    static Character* FromCollider(const tumblix::Collider* collider);
    // The avatar whose capsule or ragdoll body this is, whatever state it is in; none for anything else.
    static Character* OwnerOf(const tumblix::Collider* collider);
    // This client owns the avatar.
    bool IsLocal() const;
    bool setUp() const { return setUp_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Character"; }

private:
    void SetupPuppet();
    void OnLoseBalance();
    void OnRegainBalance();
    void OnGetUp();
    bool PuppetIsPinned() const;
    void FixedUpdateLocal();
    void FixedUpdateRemote();
    // Refuses a received array of the wrong length or with a non-finite entry.
    bool AcceptArray(const std::vector<Vector3>& received, const char* call, const char* what) const;

    tumblix::Ref<tumblix::GameObject> followPoint_; // the camera-follow point registered with the spectators
    tumblix::CallbackToken loseToken_, regainToken_, proneToken_, supineToken_;
    bool positionsReceived_ = false;
    bool setUp_ = false;
    bool motorHeld_ = false;
};

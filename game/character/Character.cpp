/*
 * Keeps an avatar's ragdoll in step between its owner and the copies on other clients. Start
 * collects the ragdoll's bodies and SetupPuppet splits the roles: the owner listens to its
 * puppet's balance events, while a copy has its motor and controller switched off. The owner sends
 * falls and get-ups as calls, and streams body motion from FixedUpdate while the puppet isn't
 * fully pinned. A copy checks and stores each packet in the handlers, then applies the latest one
 * in its next FixedUpdate. The static lookups at the end lead from a ragdoll or collider back to
 * its avatar through a shared list.
 */
#include "game/character/Character.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "game/character/AvatarCalls.h"
#include "game/character/CharacterController.h"
#include "game/character/MatchLink.h"
#include "game/character/MotorRagdollLink.h"
#include "game/profile/GameSettings.h"
#include "net/service/NetworkView.h"
#include "net/service/TransformSync.h"

#include <algorithm>
#include <cmath>

using namespace tumblix;

namespace {

// Every live avatar, for the lookups from a ragdoll or a collider.
std::vector<Ref<Character>>& Avatars() {
    // Built on first use, so it doesn't depend on the order in which statics are initialised. The
    // entries are Refs, so one whose avatar is gone tests as empty; Awake and OnDestroy drop such
    // entries.
    static std::vector<Ref<Character>> avatars;
    return avatars;
}

bool AllFinite(const std::vector<Vector3>& values) {
    return std::all_of(values.begin(), values.end(), [](const Vector3& v) { return IsFinite(v); });
}

} // namespace

Character::Character() {
    // These names are the strings that the sends below pass to the view, so a handler and its
    // senders must be renamed together.
    RegisterRpc("RpcLoseBalance", &Character::RpcLoseBalance);
    RegisterRpc("RpcGetUp", &Character::RpcGetUp);
    RegisterRpc("RpcSyncRigidbodies", &Character::RpcSyncRigidbodies);
    RegisterRpc("RpcSyncRigidbodyVelocities", &Character::RpcSyncRigidbodyVelocities);
    RegisterRpc("ResetPuppetJoints", &Character::ResetPuppetJoints);
}

bool Character::IsLocal() const {
    return character::IsLocalAvatar(*this);
}

void Character::Awake() {
    std::erase_if(Avatars(), [](const Ref<Character>& r) { return !r; });
    Avatars().emplace_back(this);
    Controller = GetComponent<CharacterController>();
    GameObject* follow = Controller ? Controller->CameraFollow.get() : nullptr;
    if (!follow) return;
    followPoint_ = follow;
    CharacterMatchLink& link = CharacterMatchLink::Get();
    if (IsLocal()) {
        // The hook is tested inside the branch, so a local avatar with no SetPlayer hook isn't
        // added as a spectator instead.
        if (link.SetPlayer) link.SetPlayer(follow->transform());
    } else if (link.AddSpectator) {
        link.AddSpectator(follow->transform());
    }
}

void Character::Start() {
    // The child lookups must come before SetupPuppet, which detaches the ragdoll from this object;
    // after that a search through the children would no longer reach it.
    puppetRig = GetComponentInChildren<RagdollController>();
    Motor = GetComponent<CharacterMotor>();
    puppet = GetComponentInChildren<PuppetBehaviour>();
    // Bodies inactive at this moment are left out. The order and count gathered here define the
    // arrays sent over the network, so the owner and its copies must gather the same bodies in the
    // same order.
    syncRigidbodies.clear();
    if (RagdollController* rig = puppetRig.get())
        for (Rigidbody* rb : rig->rigidbodies())
            if (rb->isActiveAndEnabled()) syncRigidbodies.emplace_back(rb);
    SetupPuppet();
}

void Character::SetupPuppet() {
    // All four arrays get one entry per body. Their length is what AcceptArray later holds each
    // packet to, and an empty positions array makes the stream handlers drop packets.
    const std::size_t n = syncRigidbodies.size();
    velocities.assign(n, Vector3Zero);
    angularVelocities.assign(n, Vector3Zero);
    positions.assign(n, Vector3Zero);
    rotations.assign(n, Vector3Zero);

    RagdollController* rig = puppetRig.get();
    PuppetBehaviour* p = puppet.get();
    const bool local = IsLocal();
    if (local) {
        if (CharacterMotor* motor = Motor.get(); motor && rig) {
            const int layer = rig->gameObject().layer();
            // Tests the layer's bit in the mask: for layer 9 and a mask of 512, 512 >> 9 is 1, so
            // the error is logged. Masking with 31 keeps the shift within a 32-bit range.
            if ((motor->StableGroundLayers >> (layer & 31)) & 1u)
                Debug::LogError("Character: the motor's stable ground layers " +
                                std::to_string(motor->StableGroundLayers) + " contain the ragdoll's layer " +
                                std::to_string(layer));
        }
        // Only the owner listens to its puppet. A copy changing state on a received call therefore
        // doesn't run these handlers and send the call on again.
        if (p) {
            loseToken_ = p->onLoseBalance().Add([this] { OnLoseBalance(); });
            regainToken_ = p->onRegainBalance().Add([this] { OnRegainBalance(); });
            proneToken_ = p->onGetUpProne().Add([this] { OnGetUp(); });
            supineToken_ = p->onGetUpSupine().Add([this] { OnGetUp(); });
        }
        // Obstacles that knock the local player over, and the kill zones, meet its ragdoll's bodies too.
        for (const Ref<Rigidbody>& rb : syncRigidbodies)
            if (Rigidbody* body = rb.get()) body->gameObject().SetTag(CharacterController::kLocalPlayerTag);
    } else {
        if (CharacterMotor* motor = Motor.get()) motor->SetEnabled(false);
        if (CharacterController* controller = Controller.get()) controller->SetEnabled(false);
        if (p) {
            // A copy takes its falls and get-ups from the owner's calls. With an infinite
            // knock-out distance, no finite distance can exceed the limit.
            p->canGetUp = false;
            p->knockOutDistance = std::numeric_limits<float>::infinity();
            p->canMoveTarget = false;
        }
    }
    const NetworkView* view = networkView();
    gameObject().SetName(local
                             ? "Character (local)"
                             : "Character (player " + std::to_string(view ? view->OwnerActorNr() : 0) + ")");
    // The ragdoll follows its targets through physics, not through the avatar's transform.
    if (rig) rig->transform().SetParent(nullptr);
    // Set last, because FixedUpdate and the balance calls do nothing until the references and
    // arrays are ready. A balance call arriving earlier is dropped, not queued.
    setUp_ = true;
}

void Character::UnpinPuppet() {
    if (PuppetBehaviour* p = puppet.get()) p->Unpin();
}

void Character::RestoreBalance() {
    // While the flag is set OnRegainBalance returns early, so if this state change raises the
    // event the motor isn't reseated and the controller's velocity isn't restored. The earlier
    // value is put back, so a hold already in force survives.
    const bool held = motorHeld_;
    motorHeld_ = true;
    if (PuppetBehaviour* p = puppet.get()) p->SetState(PuppetState::Puppet);
    motorHeld_ = held;
    if (RagdollController* rig = puppetRig.get())
        for (Muscle& m : rig->muscles())
            m.pinWeightMultiplier = m.muscleWeightMultiplier = 1;
    // Undoes the quiet mode set by OnLoseBalance, since a puppet put straight back on its feet may
    // not pass through OnGetUp.
    if (auto* sync = GetComponent<TransformSync>()) sync->SetQuiet(false);
}

bool Character::IsBalanced() const {
    // Getting up still counts as off balance; an avatar without a puppet is always balanced.
    const PuppetBehaviour* p = puppet.get();
    return !p || p->state() == PuppetState::Puppet;
}

void Character::ResetPuppetJoints(const RpcInfo& info) {
    if (!character::FromAvatarOwner(*this, info, "ResetPuppetJoints")) return;
    if (RagdollController* rig = puppetRig.get()) rig->Rebuild();
    // The owner respawned standing; a copy still down from its fall would otherwise wait for a get-up that
    // never comes.
    if (!IsLocal()) RestoreBalance();
}

void Character::OnLoseBalance() {
    // Switching the motor off also changes what FromCollider accepts: from now on the ragdoll's
    // bodies stand for the avatar and the capsule doesn't.
    if (CharacterMotor* motor = Motor.get()) motor->SetEnabled(false);
    // The ragdoll's stream carries the fall; the root's pose is refreshed only now and then.
    if (auto* sync = GetComponent<TransformSync>()) sync->SetQuiet(true);
    if (NetworkView* view = networkView(); view && view->IsMine())
        view->RPC("RpcLoseBalance", RpcTarget::Others);
}

void Character::OnGetUp() {
    // The get-up starts where the body lies: the copies need the root there now.
    if (auto* sync = GetComponent<TransformSync>()) sync->SetQuiet(false);
    if (NetworkView* view = networkView(); view && view->IsMine()) view->RPC("RpcGetUp", RpcTarget::Others);
}

void Character::OnRegainBalance() {
    CharacterMotor* motor = Motor.get();
    if (!motor || motorHeld_) return;
    character::ReseatMotor(*motor);
    if (CharacterController* controller = Controller.get()) controller->RestoreVelocity();
}

void Character::RpcLoseBalance(const RpcInfo& info) {
    Debug::LogError("Lose Balance");
    // The setup test comes first, so an early call is dropped without an ownership error being
    // logged.
    if (!setUp_ || !character::FromAvatarOwner(*this, info, "RpcLoseBalance")) return;
    if (PuppetBehaviour* p = puppet.get()) p->SetState(PuppetState::Unpinned);
}

void Character::RpcGetUp(const RpcInfo& info) {
    Debug::LogError("Get UP");
    if (!setUp_ || !character::FromAvatarOwner(*this, info, "RpcGetUp")) return;
    if (PuppetBehaviour* p = puppet.get()) p->SetState(PuppetState::GetUp);
}

bool Character::AcceptArray(const std::vector<Vector3>& received, const char* call, const char* what) const {
    // The length is fixed by SetupPuppet, so with 11 bodies an array of 10 or 12 is refused. This
    // keeps the indexing in FixedUpdateRemote within bounds.
    if (received.size() != positions.size()) {
        Debug::LogError(std::string("Character: '") + call + "' carries " + std::to_string(received.size()) +
                        " " + what + " for " + std::to_string(positions.size()) + " bodies; refused");
        return false;
    }
    // A NaN would pass through the interpolation into the body's velocity or pose.
    if (!AllFinite(received)) {
        Debug::LogError(std::string("Character: '") + call + "' carries non-finite " + what + "; refused");
        return false;
    }
    return true;
}

void Character::RpcSyncRigidbodies(std::vector<Vector3> newPositions, std::vector<Vector3> newRotations,
                                   std::vector<Vector3> newVelocities, std::vector<Vector3> newAngular,
                                   float blend, const RpcInfo& info) {
    Debug::LogError("Sync RB");
    if (positions.empty() || !character::FromAvatarOwner(*this, info, "RpcSyncRigidbodies")) return;
    const char* call = "RpcSyncRigidbodies";
    // Everything is checked before anything is stored, so a refused packet leaves the previous
    // data whole.
    if (!AcceptArray(newPositions, call, "positions") || !AcceptArray(newRotations, call, "rotations") ||
        !AcceptArray(newVelocities, call, "velocities") ||
        !AcceptArray(newAngular, call, "angular velocities"))
        return;
    if (!std::isfinite(blend)) {
        Debug::LogError("Character: 'RpcSyncRigidbodies' carries a non-finite blend; refused");
        return;
    }
    positions = std::move(newPositions);
    rotations = std::move(newRotations);
    velocities = std::move(newVelocities);
    angularVelocities = std::move(newAngular);
    positionsReceived_ = true;
    // Finite but otherwise unbounded here; FixedUpdateRemote clamps it, so 3 acts as 1 and -2 as
    // 0.
    syncBlend = blend;
    // There is one slot, not a queue: of two packets arriving before the next physics step, only
    // the later one is applied.
    syncFlag = true;
}

void Character::RpcSyncRigidbodyVelocities(std::vector<Vector3> newVelocities,
                                           std::vector<Vector3> newAngular, float blend,
                                           const RpcInfo& info) {
    Debug::LogError("RPC RB velocity");
    if (positions.empty() || !character::FromAvatarOwner(*this, info, "RpcSyncRigidbodyVelocities")) return;
    const char* call = "RpcSyncRigidbodyVelocities";
    if (!AcceptArray(newVelocities, call, "velocities") ||
        !AcceptArray(newAngular, call, "angular velocities"))
        return;
    if (!std::isfinite(blend)) {
        Debug::LogError("Character: 'RpcSyncRigidbodyVelocities' carries a non-finite blend; refused");
        return;
    }
    velocities = std::move(newVelocities);
    angularVelocities = std::move(newAngular);
    // The stored positions may be from an older packet, so they must not be used with these
    // velocities. This also discards the pose of a full packet that no step has applied yet.
    positionsReceived_ = false;
    syncBlend = blend;
    syncFlag = true;
}

// The Unpinned state decides first. Otherwise one muscle with a pin multiplier of 0.9 is enough
// for false, so the stream can go on through a get-up until the pins are back at full weight. A
// missing or inactive ragdoll counts as pinned, which lets the blend sink to 0 and the stream
// stop.
bool Character::PuppetIsPinned() const {
    const PuppetBehaviour* p = puppet.get();
    if (p && p->state() == PuppetState::Unpinned) return false;
    const RagdollController* rig = puppetRig.get();
    if (!rig || !rig->isActive()) return true;
    for (const Muscle& m : rig->muscles())
        if (m.pinWeightMultiplier < 1) return false;
    return true;
}

void Character::FixedUpdate() {
    if (!setUp_) return;
    if (IsLocal())
        FixedUpdateLocal();
    else
        FixedUpdateRemote();
}

void Character::FixedUpdateLocal() {
    const float dt = Time::fixedDeltaTime();
    // The blend moves on every physics step, not just when a packet goes out. At a step of 0.02 s
    // it changes by 0.06, so it takes 17 steps, about a third of a second, to go from 0 to 1. On
    // the way back down packets still go out with a shrinking blend, which eases the copies off
    // the stream.
    syncBlend = Mathf::MoveTowards(syncBlend, PuppetIsPinned() ? 0.0f : 1.0f, 3 * dt);
    if (Time::time() < nextSyncTime || !(syncBlend > 0)) return;
    NetworkView* view = networkView();
    if (!view) return;
    // An infinite tolerance selects the velocity-only stream: no distance could exceed it, so
    // sending poses would be pointless.
    const bool withPositions = std::isfinite(rigidbodyPositionTolerance);
    for (std::size_t i = 0; i < syncRigidbodies.size(); ++i) {
        const Rigidbody* rb = syncRigidbodies[i].get();
        // A lost body keeps its slot with its last values, so the later bodies stay at the same
        // index on the receiving side.
        if (!rb) continue;
        if (withPositions) {
            positions[i] = rb->position();
            // Sent as Euler angles so that rotations fit the same Vector3 arrays and checks; the
            // copy converts them back with Euler.
            rotations[i] = EulerAngles(rb->rotation());
        }
        velocities[i] = rb->velocity();
        angularVelocities[i] = rb->angularVelocity();
    }
    if (withPositions)
        view->RpcUnreliable("RpcSyncRigidbodies", RpcTarget::Others, positions, rotations, velocities,
                            angularVelocities, syncBlend);
    else
        view->RpcUnreliable("RpcSyncRigidbodyVelocities", RpcTarget::Others, velocities, angularVelocities,
                            syncBlend);
    // Counted from this send, not from the time it was due, so a late step causes no burst: with
    // an interval of 0.1, a packet due at 1.00 but sent at 1.02 puts the next at 1.12.
    nextSyncTime = Time::time() + rigidbodySyncInterval;
}

void Character::FixedUpdateRemote() {
    // Each packet is applied for one step; until the next one arrives the bodies are left to
    // physics.
    if (!syncFlag) return;
    syncFlag = false;
    const float w = Mathf::Clamp01(syncBlend);
    const bool withPositions = positionsReceived_ && std::isfinite(rigidbodyPositionTolerance);
    for (std::size_t i = 0; i < syncRigidbodies.size() && i < velocities.size(); ++i) {
        Rigidbody* rb = syncRigidbodies[i].get();
        if (!rb) continue;
        // Small errors are left alone to avoid constant nudging. With a tolerance of 0.1, a body
        // 0.4 away at weight 0.5 is moved by 0.2; one 0.05 away keeps both its position and its
        // rotation.
        if (withPositions && Distance(rb->position(), positions[i]) > rigidbodyPositionTolerance) {
            rb->MovePosition(Lerp(rb->position(), positions[i], w));
            rb->MoveRotation(Slerp(rb->rotation(), Euler(rotations[i]), w));
        }
        // Velocities are blended whatever the position error: at weight 0.25, a body at rest
        // receiving a speed of 4 gets 1.
        rb->SetVelocity(Lerp(rb->velocity(), velocities[i], w));
        rb->SetAngularVelocity(Lerp(rb->angularVelocity(), angularVelocities[i], w));
    }
    positionsReceived_ = false;
}

void Character::Update() {
    if (!GameSettings::Current().developer || !Input::GetKeyDown(KeyCode::L)) return;
    Debug::LogError("Velocyty added");
    const float a = static_cast<float>(Random::Range(-1, 1));
    const float b = static_cast<float>(Random::Range(-1, 1));
    if (CharacterController* controller = Controller.get())
        controller->AddVelocity(Vector3(a * 10, 20, b * 10));
}

void Character::OnDisable() {
    // The local avatar was handed over through SetPlayer in Awake, so it has no spectator entry to
    // remove.
    if (IsLocal()) return;
    if (GameObject* follow = followPoint_.get()) {
        CharacterMatchLink& link = CharacterMatchLink::Get();
        if (link.RemoveSpectator) link.RemoveSpectator(follow->transform());
    }
}

void Character::OnDestroy() {
    if (PuppetBehaviour* p = puppet.get()) {
        // The handlers capture this, so they must not stay registered on a puppet that outlives
        // the avatar.
        p->onLoseBalance().Remove(loseToken_);
        p->onRegainBalance().Remove(regainToken_);
        p->onGetUpProne().Remove(proneToken_);
        p->onGetUpSupine().Remove(supineToken_);
    }
    // SetupPuppet detached the ragdoll, so it isn't destroyed along with the avatar's own
    // hierarchy.
    if (RagdollController* rig = puppetRig.get()) Destroy(&rig->gameObject());
    std::erase_if(Avatars(), [this](const Ref<Character>& r) { return !r || r.get() == this; });
}

Character* Character::FromRagdoll(const RagdollController* ragdoll) {
    // Without this test, null would match an avatar that has no ragdoll or hasn't run Start yet.
    if (!ragdoll) return nullptr;
    for (const Ref<Character>& r : Avatars())
        if (Character* c = r.get(); c && c->puppetRig.get() == ragdoll) return c;
    return nullptr;
}

// Lets either the capsule or the ragdoll's bodies answer, depending on the motor, so something
// touching both finds the avatar through one of them. With the motor on, the capsule gives the
// avatar and a limb gives null; with it off, the reverse. An avatar without a motor is not found
// either way.
Character* Character::FromCollider(const Collider* collider) {
    if (!collider) return nullptr;
    if (const Rigidbody* rb = collider->attachedRigidbody())
        if (const auto* broadcaster = rb->GetComponent<CollisionBroadcaster>()) {
            // The bodies stand in for the avatar only while its capsule is off: while it is off balance (or
            // getting back after a respawn), never while it stands, nor while its ragdoll is off (hidden).
            const RagdollController* rig = broadcaster->ragdoll.get();
            Character* c = rig && rig->isActive() ? FromRagdoll(rig) : nullptr;
            const CharacterMotor* motor = c ? c->Motor.get() : nullptr;
            return motor && !motor->isActiveAndEnabled() ? c : nullptr;
        }
    Character* c = collider->gameObject().GetComponent<Character>();
    if (!c) return nullptr;
    const CharacterMotor* motor = c->Motor.get();
    return motor && motor->isActiveAndEnabled() ? c : nullptr;
}

// Unlike FromCollider, this ignores the motor and whether the ragdoll is active, so capsule and
// limbs both lead to the avatar in any state. A body whose broadcaster has no known ragdoll gives
// null.
Character* Character::OwnerOf(const Collider* collider) {
    if (!collider) return nullptr;
    if (const Rigidbody* rb = collider->attachedRigidbody())
        if (const auto* broadcaster = rb->GetComponent<CollisionBroadcaster>())
            return FromRagdoll(broadcaster->ragdoll.get());
    return collider->gameObject().GetComponent<Character>();
}

#include "game/course/KnockOver.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "engine/tween/Tween.h"
#include "game/character/Character.h"
#include "game/course/MapFormat.h"

namespace tumblix::game {

void PuppetActivator::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject().CompareTag(kLocalPlayerTag)) return;
    Debug::Log("Lost balance from collision.");
    // The avatar's own colliders lead to it through their parents; its ragdoll, detached, through the
    // avatar's own lookup.
    ::Character* avatar = other->GetComponentInParent<::Character>();
    if (!avatar) avatar = ::Character::FromCollider(other);
    if (avatar) avatar->UnpinPuppet();
}

void PuppetActivator::OnCollisionEnter(const Collision& collision) {
    Debug::Log("Lost BALANCE ?");
    GameObject* touched = collision.gameObject();
    if (!touched || !touched->CompareTag(kLocalPlayerTag)) return;
    Debug::Log("Lost BALANCE 1");
    Rigidbody* body = collision.collider ? collision.collider->attachedRigidbody() : nullptr;
    auto* muscle = body ? body->GetComponent<CollisionBroadcaster>() : nullptr;
    if (!muscle || hit) return;
    Debug::LogError("Lost BALANCE 2");
    hit = true;
    Tween::DelayedCall(*this, kRearmSeconds, [this] { hit = false; }).SetUpdate(true);
    // The ragdoll lives apart from its avatar; the avatar registered itself under its ragdoll.
    ::Character* avatar = ::Character::FromRagdoll(muscle->ragdoll.get());
    if (!avatar) return;
    avatar->UnpinPuppet();
    // The impulse is the one this obstacle received; the muscle takes the opposite, away from the obstacle.
    const Vector3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : body->position();
    muscle->Hit(unpin, -collision.impulse * force, point);
}

void PuppetActivator::RegisterMapFields() {
    MapComponents::Register<PuppetActivator>("PuppetActivator", [](MapFields<PuppetActivator>& f) {
        f.Float("unpin", &PuppetActivator::unpin).Float("force", &PuppetActivator::force);
    });
}

void ObstaclePusher::RegisterMapFields() {
    MapComponents::Register<ObstaclePusher>("ObstaclePusher");
}

} // namespace tumblix::game

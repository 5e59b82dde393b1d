// Rigidbody: the component's state mirrored onto its Bullet body at once, so forces and switches made
// between steps act on the next step.
#include "engine/physics/Rigidbody.h"
#include "engine/math/Math.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tumblix {

namespace {
// Holds a Bullet body beside the component's own fields from construction on, so settings made
// before the body joins the world already count. Setters store a value and write it to Bullet at
// once; forces and velocities go straight to the Bullet body and are ignored while it is
// kinematic. The pose lives both in the object's transform and in Bullet, and syncedVersion_ tells
// whether the two still agree, which decides where a pose is read from. Teleports write both
// sides, while MovePosition and MoveRotation only leave a request for the world's sync.
constexpr float kMinMass = 1e-7f;

// Drag d removes d * dt of the velocity per step as 1 / (1 + d dt); Bullet damps by (1 - b)^dt.
float DampingFor(float drag) {
    if (drag <= 0) return 0;
    const float dt = Time::kFixedDeltaTime;
    // Solves (1 - b)^dt = 1 / (1 + d dt) for b. With d = 5 and a step of 0.02, a step should keep
    // 1 / 1.1 of the velocity, so b = 1 - 1.1^-50, about 0.9915. The clamp holds rounding within
    // Bullet's range of 0 to 1.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}
bool Finite(const Vector3& v, const char* what) {
    if (IsFinite(v)) return true;
    Debug::LogError(std::string("Rigidbody.") + what + ": non-finite value ignored");
    return false;
}

bool Finite(const Quaternion& q, const char* what) {
    if (IsFinite(q)) return true;
    Debug::LogError(std::string("Rigidbody.") + what + ": non-finite value ignored");
    return false;
}
} // namespace

Rigidbody::Rigidbody() {
    empty_ = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, empty_.get(), btVector3(1, 1, 1));
    body_ = std::make_unique<btRigidBody>(info);
    // PhysicsWorld::MadeFor trusts the pointer once the index matches, so the two belong together.
    body_->setUserIndex(PhysicsWorld::kBodyObject);
    body_->setUserPointer(this);
    ApplyMassProps();
    ApplyDamping();
}

Rigidbody::~Rigidbody() {
    if (registered_)
        if (auto* w = PhysicsWorld::Existing()) w->Remove(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Add(*this);
}

void Rigidbody::OnDisable() {
    if (auto* w = PhysicsWorld::Existing()) w->Remove(*this);
}

bool Rigidbody::inWorld() const {
    return registered_ && body_->getBroadphaseHandle() != nullptr;
}

bool Rigidbody::synced() const {
    return inWorld() && transform().version() == syncedVersion_;
}

void Rigidbody::ApplyMassProps() {
    if (isKinematic_) {
        body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Zero mass becomes a zero inverse mass in Bullet, so contacts cannot push the body; mass_
        // keeps its value for the switch back to dynamic.
        body_->setMassProps(0, btVector3(0, 0, 0));
    } else {
        body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        btVector3 inertia(0, 0, 0);
        const btCollisionShape* shape = body_->getCollisionShape();
        auto* compound = dynamic_cast<const btCompoundShape*>(shape);
        // Without child shapes there is no extent to derive inertia from. A zero inertia would
        // become a zero inverse, and torques could not turn the body, so a small fixed one stands
        // in whatever the mass.
        if (!shape || (compound && compound->getNumChildShapes() == 0))
            inertia.setValue(0.1f, 0.1f, 0.1f);
        else
            shape->calculateLocalInertia(mass_, inertia);
        body_->setMassProps(mass_, inertia);
    }
    // setMassProps changes the local inverse inertia only; the world-space tensor that AddTorque
    // reads must be rebuilt from it.
    body_->updateInertiaTensor();
    ApplyFactors();
}

void Rigidbody::ApplyDamping() {
    body_->setDamping(DampingFor(drag_), DampingFor(angularDrag_));
}

void Rigidbody::ApplyFactors() {
    // A frozen axis gets factor 0. Freezing X and Z of the position (2 | 8 = 10) gives the linear
    // factor (0, 1, 0).
    auto bit = [&](int b) { return (constraints_ & b) ? 0.0f : 1.0f; };
    body_->setLinearFactor(btVector3(bit(kFreezePositionX), bit(kFreezePositionY), bit(kFreezePositionZ)));
    body_->setAngularFactor(btVector3(bit(kFreezeRotationX), bit(kFreezeRotationY), bit(kFreezeRotationZ)));
}

void Rigidbody::SetMass(float kg) {
    // The negated comparison also catches NaN. Bad input is not ignored here: it ends as kMinMass.
    // A valid but smaller mass, such as 1e-9, is raised to it without a message.
    if (!(kg > 0) || !std::isfinite(kg)) {
        Debug::LogError("Rigidbody: mass must be positive and finite, not " + std::to_string(kg));
        kg = kMinMass;
    }
    mass_ = std::max(kg, kMinMass);
    ApplyMassProps();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    for (Collider* c : colliders_)
        c->riding_ = 0;
    if (moveWritten_) PhysicsWorld::Get().ForgetWrittenMove(*this);
    // Motion and forces gathered in the old mode must not carry over into the new one.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
    ApplyMassProps();
    // Kinematic bodies move by code and must never be put to sleep; a new dynamic one starts awake.
    if (kinematic)
        body_->forceActivationState(DISABLE_DEACTIVATION);
    else {
        // Forced, because setActivationState does not take a body out of DISABLE_DEACTIVATION;
        // activate then also resets its sleep timer.
        body_->forceActivationState(ACTIVE_TAG);
        body_->activate(true);
    }
    // Pair filtering and concave children depend on the flag.
    shapeDirty_ = true;
    if (auto* w = PhysicsWorld::Existing()) {
        w->MarkEdited();
        w->MarkRebind();
        if (inWorld()) w->Readd(*body_);
    }
    // Must follow ApplyMassProps: setGravity turns the acceleration into a force only when the
    // inverse mass is not zero, and a kinematic body had its gravity set to zero.
    SetUseGravity(useGravity_);
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    int flags = body_->getFlags();
    // Without this flag Bullet gives the body the world's gravity whenever it is added to the
    // world.
    body_->setFlags(use ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY);
    Vector3 g = PhysicsWorld::Existing() ? PhysicsWorld::Existing()->gravity : Vector3(0, -9.81f, 0);
    body_->setGravity(use && !isKinematic_ ? ToBt(g) : btVector3(0, 0, 0));
}

void Rigidbody::SetDrag(float d) {
    // Negative drag becomes 0, and so does NaN, since std::max returns its first argument when the
    // comparison fails.
    drag_ = std::max(0.0f, d);
    ApplyDamping();
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    ApplyDamping();
}

void Rigidbody::SetConstraints(int bits) {
    constraints_ = bits & kFreezeAll;
    ApplyFactors();
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    // Unfreezing clears the three rotation bits even if they were set one by one; position bits
    // stay.
    SetConstraints(freeze ? constraints_ | kFreezeRotation : constraints_ & ~kFreezeRotation);
}

Vector3 Rigidbody::velocity() const {
    return FromBt(body_->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (!Finite(v, "velocity")) return;
    if (isKinematic_) return;
    body_->setLinearVelocity(ToBt(v));
    body_->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return FromBt(body_->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!Finite(w, "angularVelocity")) return;
    if (isKinematic_) return;
    body_->setAngularVelocity(ToBt(w));
    body_->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& p) const {
    // Despite the Bullet name, the offset is in world axes, measured from the body's origin: v + w
    // x r. At rest but spinning at (0, 2, 0), a point at offset (1, 0, 0) moves at (0, 0, -2).
    return FromBt(body_->getVelocityInLocalPoint(ToBt(p) - body_->getWorldTransform().getOrigin()));
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    if (!Finite(f, "AddForce")) return;
    if (isKinematic_) return;
    const btVector3 v = ToBt(f);
    // For mass 2 and a vector of length 4, Force accelerates by 2 and Acceleration by 4 over the
    // step, while Impulse changes the velocity by 2 and VelocityChange by 4 at once.
    switch (mode) {
    case ForceMode::Force:
        body_->applyCentralForce(v);
        break;
    case ForceMode::Acceleration:
        body_->applyCentralForce(v * mass_);
        break;
    case ForceMode::Impulse:
        body_->applyCentralImpulse(v);
        break;
    case ForceMode::VelocityChange:
        // The apply calls multiply by the freeze factor themselves; setLinearVelocity does not, so
        // it is done here.
        body_->setLinearVelocity(body_->getLinearVelocity() + v * body_->getLinearFactor());
        break;
    }
    body_->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) {
    AddForce(rotation() * f, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    if (!Finite(f, "AddForceAtPosition") || !Finite(p, "AddForceAtPosition")) return;
    if (isKinematic_) return;
    const btVector3 rel = ToBt(p) - body_->getWorldTransform().getOrigin();
    const btVector3 v = ToBt(f);
    switch (mode) {
    case ForceMode::Force:
        body_->applyForce(v, rel);
        break;
    case ForceMode::Acceleration:
        body_->applyForce(v * mass_, rel);
        break;
    case ForceMode::Impulse:
        body_->applyImpulse(v, rel);
        break;
    case ForceMode::VelocityChange:
        // The impulse is divided by the mass again, so the centre gains v on its free axes, and
        // the offset adds spin.
        body_->applyImpulse(v * mass_, rel);
        break;
    }
    body_->activate(true);
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (!Finite(t, "AddTorque")) return;
    if (isKinematic_) return;
    const btVector3 v = ToBt(t);
    // The kinematic return above must come first: such a body's inverse tensor is all zeros and
    // cannot be inverted. Multiplying by the inertia cancels Bullet's division: at inertia 0.1, an
    // acceleration of 5 needs torque 0.5.
    const btMatrix3x3 inertia = body_->getInvInertiaTensorWorld().inverse();
    switch (mode) {
    case ForceMode::Force:
        body_->applyTorque(v);
        break;
    case ForceMode::Acceleration:
        body_->applyTorque(inertia * v);
        break;
    case ForceMode::Impulse:
        body_->applyTorqueImpulse(v);
        break;
    case ForceMode::VelocityChange:
        body_->setAngularVelocity(body_->getAngularVelocity() + v * body_->getAngularFactor());
        break;
    }
    body_->activate(true);
}

Vector3 Rigidbody::position() const {
    return synced() ? FromBt(body_->getWorldTransform().getOrigin()) : transform().position();
}

Quaternion Rigidbody::rotation() const {
    return synced() ? FromBt(body_->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    if (!Finite(p, "position")) return;
    // Read before the transform changes: the write makes synced() false, and the rotation would
    // then come from the object instead of Bullet.
    Quaternion r = rotation();
    transform().SetPosition(p);
    // A move still pending would pull the body away again at the next sync. A pending rotation is
    // left to run.
    movePosition_.reset();
    if (moveWritten_) PhysicsWorld::Get().ForgetWrittenMove(*this);
    if (!inWorld()) return;
    btTransform t = ToBt(p, r);
    body_->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms,
    // so equal ones make this a teleport without velocity.
    body_->setInterpolationWorldTransform(t);
    PhysicsWorld::Get().UpdateBox(*body_);
    // Taken after the transform write above, so that this write does not count as an unsynced
    // change.
    syncedVersion_ = transform().version();
    body_->activate(true);
}

void Rigidbody::SetRotation(const Quaternion& q) {
    if (!Finite(q, "rotation")) return;
    Vector3 p = position();
    transform().SetRotation(q);
    moveRotation_.reset();
    if (moveWritten_) PhysicsWorld::Get().ForgetWrittenMove(*this);
    if (!inWorld()) return;
    btTransform t = ToBt(p, q);
    body_->setWorldTransform(t);
    body_->setInterpolationWorldTransform(t);
    PhysicsWorld::Get().UpdateBox(*body_);
    syncedVersion_ = transform().version();
    body_->activate(true);
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (!Finite(p, "MovePosition")) return;
    if (!inWorld()) {
        transform().SetPosition(p);
        return;
    }
    // Replaces an earlier request; until the sync takes it, position() still gives the old pose.
    movePosition_ = p;
    if (auto* w = PhysicsWorld::Existing()) w->MarkMoving(*this);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!Finite(q, "MoveRotation")) return;
    if (!inWorld()) {
        transform().SetRotation(q);
        return;
    }
    moveRotation_ = q;
    if (auto* w = PhysicsWorld::Existing()) w->MarkMoving(*this);
}

void Rigidbody::MoveKinematic(const Vector3& p, const Quaternion& q) {
    if (!Finite(p, "MoveKinematic") || !Finite(q, "MoveKinematic")) return;
    if (isKinematic_ && inWorld()) {
        PhysicsWorld::Get().PlaceKinematic(*this, p, q);
        return;
    }
    // Writing both parts first makes synced() false, so SetPosition below picks up the new
    // rotation from the object; SetRotation then finds the new position in Bullet.
    transform().SetPositionAndRotation(p, q);
    movePosition_.reset();
    moveRotation_.reset();
    if (!inWorld()) return;
    SetPosition(p);
    SetRotation(q);
}

bool Rigidbody::IsKinematicAt(const Vector3& p, const Quaternion& q) const {
    if (!isKinematic_ || movePosition_ || moveRotation_ || !synced()) return false;
    // A leaf in the fixed set leaves it on any box update, which changes the tree's shape.
    if (static_cast<const btDbvtProxy*>(body_->getBroadphaseHandle())->stage == btDbvtBroadphase::STAGECOUNT)
        return false;
    const btTransform t = ToBt(p, q);
    const btTransform& now = body_->getWorldTransform();
    // Comparing bits can only err towards a needless move, as with 0 against -0. The fourth float
    // is padding and left out.
    const auto same = [](const btVector3& a, const btVector3& b) {
        return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
    };
    return same(t.getOrigin(), now.getOrigin()) && same(t.getBasis()[0], now.getBasis()[0]) &&
           same(t.getBasis()[1], now.getBasis()[1]) && same(t.getBasis()[2], now.getBasis()[2]);
}

bool Rigidbody::IsSleeping() const {
    return body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (isKinematic_) return;
    // Cleared so that the body does not resume its old motion when something wakes it.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (!isKinematic_) body_->activate(true);
}

} // namespace tumblix

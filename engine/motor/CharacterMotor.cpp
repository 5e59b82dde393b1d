// The character motor's step: sweep and slide on the motor's queries (MotorQueries), so one step costs a
// handful of sweeps and no allocation.
#include "engine/motor/CharacterMotor.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/motor/CharacterSystem.h"
#include "engine/motor/MotorQueries.h"
#include "engine/motor/PlatformMover.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tumblix {

namespace {

// The velocity a kinematic body gives a point on it over the coming step: from its last step's pose (Bullet's
// interpolation pose) to the pose code placed it at since.
Vector3 KinematicPointVelocity(const Rigidbody& body, const Vector3& point) {
    const btRigidBody* b = body.body();
    if (!b) return Vector3(0, 0, 0);
    const btTransform& now = b->getWorldTransform();
    const btTransform& before = b->getInterpolationWorldTransform();
    // The point is fixed to the body as it stands now and carried through both poses, so turning
    // counts as well as shifting: 0.1 units covered in a 0.02 s step is 5 per second.
    const btVector3 local = now.inverse() * ToBt(point);
    return FromBt((now * local - before * local) / Time::kFixedDeltaTime);
}

// Gap kept between the capsule and what it touches, so sweeps never start in contact.
constexpr float kSkin = 0.01f;
// Ground closer than this counts as touched.
constexpr float kContactDistance = 3 * kSkin;
// Movement shorter than this is spent; the test also keeps a zero length out of the divisions that
// make directions.
constexpr float kMinMove = 1e-5f;
// Edge probing: rays just either side of a contact, from a little above it.
constexpr float kLedgeRayOffset = 0.02f;
// Rays starting on the contact itself could miss the surface. The depth then decides how far below
// the contact still counts as surface: with both at 0.05 a ray is 0.1 long, so past an edge a drop
// of more than 0.05 reads as nothing there.
constexpr float kLedgeRayHeight = 0.05f;
constexpr float kLedgeRayDepth = 0.05f;

// The part of `q` that turns about `axis`.
Quaternion TwistAbout(const Quaternion& q, const Vector3& axis) {
    // Keeps w and the vector part along axis, which must be unit length, and renormalises. A half
    // turn about a perpendicular axis leaves both at zero, and then there is no twist to return.
    const Vector3 v(q.x, q.y, q.z);
    const Vector3 p = axis * Dot(v, axis);
    Quaternion t = Quat(p.x, p.y, p.z, q.w);
    const float len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z + t.w * t.w);
    if (len < 1e-6f) return kIdentity;
    return Quat(t.x / len, t.y / len, t.z / len, t.w / len);
}

} // namespace

CharacterMotor::CharacterMotor() = default;
CharacterMotor::~CharacterMotor() = default;

void CharacterMotor::SetController(MotorController* controller) {
    controller_.Set(controller);
}

MotorController* CharacterMotor::controller() const {
    return controller_.get();
}

Vector3 CharacterMotor::CharacterUp() const {
    return Rotate(rotation_, Vector3Up);
}
Vector3 CharacterMotor::CharacterForward() const {
    return Rotate(rotation_, Vector3Forward);
}
Vector3 CharacterMotor::CharacterRight() const {
    return Rotate(rotation_, Vector3Right);
}

PlatformMover* CharacterMotor::AttachedMover() const {
    return attachedMover_.get();
}

Rigidbody* CharacterMotor::AttachedRigidbody() const {
    return attachedBody_.get();
}

void CharacterMotor::ForceUnground(float time) {
    mustUngroundTime_ = std::max(mustUngroundTime_, time);
}

Vector3 CharacterMotor::GetDirectionTangentToSurface(const Vector3& direction,
                                                     const Vector3& surfaceNormal) const {
    // The inner product points sideways, and crossing it with the normal gives the slope direction
    // straight ahead. A plain projection would veer sideways on a slope crossed at an angle. The
    // result is unit length, or zero for a direction along up, so callers multiply the speed back
    // in.
    return Normalized(Cross(surfaceNormal, Cross(direction, CharacterUp())));
}

bool CharacterMotor::IsStableOnNormal(const Vector3& normal) const {
    return Angle(CharacterUp(), normal) <= MaxStableSlopeAngle;
}

void CharacterMotor::SetCapsuleDimensions(float radius, float height, float yOffset) {
    // Written as negations so that NaN is refused as well. Nothing is stored on failure.
    if (!(radius > 0) || !(height > 0) || !std::isfinite(radius) || !std::isfinite(height) ||
        !std::isfinite(yOffset)) {
        Debug::LogError("CharacterMotor: capsule radius and height must be positive, not " +
                        std::to_string(radius) + " and " + std::to_string(height));
        return;
    }
    CapsuleRadius = radius;
    // A capsule cannot be lower than its two end caps: radius 0.5 with height 0.6 becomes height
    // 1.
    CapsuleHeight = std::max(height, 2 * radius);
    CapsuleYOffset = yOffset;
    ApplyCapsule();
}

void CharacterMotor::ApplyCapsule() {
    if (!queries_) return;
    CapsuleHeight = std::max(CapsuleHeight, 2 * CapsuleRadius);
    // Bullet wants the length of the cylinder between the caps: radius 0.5 and height 2 give 1.
    queries_->shape = std::make_unique<btCapsuleShape>(CapsuleRadius, CapsuleHeight - 2 * CapsuleRadius);
    queries_->touchShape =
        std::make_unique<btCapsuleShape>(CapsuleRadius + kContactDistance, CapsuleHeight - 2 * CapsuleRadius);
    queries_->castValid = false;
    if (CapsuleCollider* c = capsule_.get()) {
        c->SetDirection(1);
        c->SetRadius(CapsuleRadius);
        c->SetHeight(CapsuleHeight);
        c->SetCenter(Vector3(0, CapsuleYOffset, 0));
    }
}

void CharacterMotor::Awake() {
    queries_ = std::make_unique<Queries>();
    CapsuleCollider* capsule = GetComponent<CapsuleCollider>();
    if (!capsule) capsule = &gameObject().AddComponent<CapsuleCollider>();
    capsule_ = capsule;
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = &gameObject().AddComponent<Rigidbody>();
    // The motor computes the motion itself, so the solver must neither push the body nor pull it
    // down.
    body->SetKinematic(true);
    body->SetUseGravity(false);
    body_ = body;
    ApplyCapsule();
    position_ = initialTickPosition_ = transform().position();
    rotation_ = initialTickRotation_ = transform().rotation();
}

void CharacterMotor::OnEnable() {
    // The transform may have been placed while the motor was off.
    position_ = initialTickPosition_ = transform().position();
    rotation_ = initialTickRotation_ = transform().rotation();
    transformVersion_ = transform().version();
    if (CapsuleCollider* c = capsule_.get()) c->SetEnabled(true);
    CharacterSystem::Register(*this);
}

// RestoreTruePose keeps a blended pose from staying on the transform, where OnEnable would later
// read it as the motor's position.
void CharacterMotor::OnDisable() {
    CharacterSystem::Unregister(*this);
    RestoreTruePose();
    // An off motor neither moves nor collides; it keeps its velocity for when it comes back.
    if (CapsuleCollider* c = capsule_.get()) c->SetEnabled(false);
}

void CharacterMotor::OnDestroy() {
    CharacterSystem::Unregister(*this);
}

bool CharacterMotor::ColliderMayCollide(const Collider& c) const {
    if (c.isTrigger() || &c == capsule_.get()) return false;
    if (Rigidbody* b = body_.get(); b && c.attachedRigidbody() == b) return false;
    // layerMask_ is refreshed at the start of UpdatePhase1, so a layer change made later in the
    // step waits for the next one. The & 31 keeps the shift inside the 32-bit mask.
    return (layerMask_ >> (c.gameObject().layer() & 31)) & 1u;
}

bool CharacterMotor::ColliderValid(Collider* c) {
    if (!ColliderMayCollide(*c)) return false;
    bool valid = true;
    if (MotorController* ctl = controller()) Guarded([&] { valid = ctl->IsColliderValidForCollisions(c); });
    return valid;
}

void CharacterMotor::SetPosition(const Vector3& position, bool bypassInterpolation) {
    SetPositionAndRotation(position, rotation_, bypassInterpolation);
}

void CharacterMotor::SetRotation(const Quaternion& rotation, bool bypassInterpolation) {
    SetPositionAndRotation(position_, rotation, bypassInterpolation);
}

void CharacterMotor::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation,
                                            bool bypassInterpolation) {
    if (!IsFinite(position) || !IsFinite(rotation)) {
        Debug::LogError("CharacterMotor: refused a non-finite pose for " + gameObject().name());
        return;
    }
    position_ = position;
    rotation_ = glm::length(rotation) > 1e-6f ? Normalize(rotation) : kIdentity;
    // With the start pose moved too, ApplyInterpolation shows the new place at once; otherwise it
    // blends from where the step began.
    if (bypassInterpolation) {
        initialTickPosition_ = position_;
        initialTickRotation_ = rotation_;
    }
    // A placement leaves the platform behind without taking its velocity along.
    attachedMover_.reset();
    attachedBody_.reset();
    attachedMoverVelocity_ = Vector3(0, 0, 0);
    interpolated_ = false;
    if (Rigidbody* b = body_.get()) {
        b->SetPosition(position_);
        b->SetRotation(rotation_);
    } else {
        transform().SetPositionAndRotation(position_, rotation_);
    }
    // Must follow the writes: they may change the version, and UpdatePhase1 would read an older
    // number as a move by other code.
    transformVersion_ = transform().version();
}

void CharacterMotor::SyncBody() {
    if (Rigidbody* b = body_.get()) {
        // Most first halves of a step ride nothing: the body is already where the last step left it.
        if (!b->IsKinematicAt(position_, rotation_)) b->MoveKinematic(position_, rotation_);
    } else
        transform().SetPositionAndRotation(position_, rotation_);
    transformVersion_ = transform().version();
    interpolated_ = false;
}

void CharacterMotor::ApplyInterpolation(float alpha) {
    if (!Interpolate) return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Only the transform is blended; position_ and rotation_ stay at the end of the step. From 2
    // to 3 at alpha 0.25 the transform shows 2.25.
    transform().SetPositionAndRotation(Lerp(initialTickPosition_, position_, alpha),
                                       Slerp(initialTickRotation_, rotation_, alpha));
    transformVersion_ = transform().version();
    interpolated_ = true;
}

void CharacterMotor::RestoreTruePose() {
    if (!interpolated_) return;
    interpolated_ = false;
    transform().SetPositionAndRotation(position_, rotation_);
    transformVersion_ = transform().version();
}

void CharacterMotor::UpdatePhase1(float deltaTime) {
    // The negated test also turns away NaN; a zero step would divide by zero in RideAttachedMover.
    if (!(deltaTime > 0) || !queries_) return;
    // Has to come before the version test and the reading of the transform, which may hold a
    // blended pose.
    RestoreTruePose();
    if (transform().version() != transformVersion_) {
        // Moved by code since the last step: take it as a placement.
        SetPositionAndRotation(transform().position(), transform().rotation());
    }
    layerMask_ = static_cast<std::uint32_t>(Physics::GetLayerCollisionMask(gameObject().layer()));
    initialTickPosition_ = position_;
    initialTickRotation_ = rotation_;

    if (MotorController* ctl = controller()) Guarded([&] { ctl->BeforeCharacterUpdate(deltaTime); });

    attachedMoverVelocity_ = Vector3(0, 0, 0);
    RideAttachedMover(deltaTime);
    SyncBody();
}

void CharacterMotor::RideAttachedMover(float deltaTime) {
    PlatformMover* mover = attachedMover_.get();
    if (!mover) {
        Rigidbody* body = attachedBody_.get();
        if (!body) return;
        if (!body->isActiveAndEnabled() || !body->isKinematic()) {
            attachedBody_.reset();
            return;
        }
        // A plain kinematic body has no mover to ask, so its velocity is taken at the ground point
        // of the last probe; on a turning body that differs from the velocity at its centre.
        attachedMoverVelocity_ = KinematicPointVelocity(*body, grounding_.GroundPoint);
        MoveSwept(attachedMoverVelocity_ * deltaTime, body);
        return;
    }
    if (!mover->isActiveAndEnabled()) {
        attachedMover_.reset();
        return;
    }
    const Vector3 target = mover->CarryPoint(position_);
    // Only the turn about the character's up is passed on, so a tilting platform does not tip the
    // character.
    const Quaternion turn = TwistAbout(mover->RotationDelta(), CharacterUp());
    rotation_ = Normalize(turn * rotation_);
    const Vector3 delta = target - position_;
    // This is the platform's full carry, even if the sweep below is cut short by a wall.
    // UpdatePhase2 may hand it to the character on leaving.
    attachedMoverVelocity_ = delta / deltaTime;
    // The platform still stands where the last step left it, so it cannot block the ride; the rest can.
    MoveSwept(delta, mover->body());
}

void CharacterMotor::UpdatePhase2(float deltaTime) {
    if (!(deltaTime > 0) || !queries_) return;
    MotorController* ctl = controller();

    // Overlaps go first, because the probe and the move sweep from this position. The controller
    // hears of the grounding before it picks rotation and velocity, and the move uses both
    // results. ctl is fetched again before each callback, since an earlier one may have changed
    // it.
    ResolvePenetrations();
    ProbeGround();
    if ((ctl = controller())) Guarded([&] { ctl->PostGroundingUpdate(deltaTime); });

    // Standing on a platform or another kinematic body carries the character from the next step on;
    // leaving one keeps its velocity.
    PlatformMover* standingOn = nullptr;
    Rigidbody* ridingOn = nullptr;
    if (grounding_.IsStableOnGround)
        if (Collider* g = grounding_.GroundCollider.get())
            if (Rigidbody* b = g->attachedRigidbody(); b && b != body_.get()) {
                standingOn = b->GetComponent<PlatformMover>();
                if (!standingOn && b->isKinematic()) ridingOn = b;
            }
    if (standingOn != attachedMover_.get() || ridingOn != attachedBody_.get()) {
        // Velocity is inherited only when nothing carries the character afterwards. A base
        // velocity of (0, 5, 0) leaving a platform that moves at (3, 0, 0) becomes (3, 5, 0);
        // changing to another platform adds nothing, as that one carries from the next step.
        if ((attachedMover_ || attachedBody_) && !standingOn && !ridingOn) {
            baseVelocity_ += attachedMoverVelocity_;
            attachedMoverVelocity_ = Vector3(0, 0, 0);
        }
        attachedMover_ = standingOn;
        attachedBody_ = ridingOn;
    }

    if ((ctl = controller())) {
        // The controller works on a copy, so an invalid result never reaches rotation_.
        Quaternion rotation = rotation_;
        Guarded([&] { ctl->UpdateRotation(rotation, deltaTime); });
        if (IsFinite(rotation) && glm::length(rotation) > 1e-6f)
            rotation_ = Normalize(rotation);
        else
            Debug::LogError("CharacterMotor: UpdateRotation gave an invalid rotation; kept the previous one");
    }
    if ((ctl = controller())) {
        Vector3 velocity = baseVelocity_;
        Guarded([&] { ctl->UpdateVelocity(velocity, deltaTime); });
        if (IsFinite(velocity))
            baseVelocity_ = velocity;
        else
            Debug::LogError(
                "CharacterMotor: UpdateVelocity gave a non-finite velocity; kept the previous one");
    }

    // A null ignoreBody marks this as the character's own move, which lets hits bend baseVelocity_
    // and lets steps be climbed.
    MoveSwept(baseVelocity_ * deltaTime, nullptr);
    SyncBody();

    if (DiscreteCollisionEvents) ReportDiscreteCollisions();

    mustUngroundTime_ = std::max(0.0f, mustUngroundTime_ - deltaTime);
    // Repeated subtraction can leave a sliver above zero, which could hold the character off the
    // ground for one more step.
    if (mustUngroundTime_ < 1e-5f) mustUngroundTime_ = 0;

    if ((ctl = controller())) Guarded([&] { ctl->AfterCharacterUpdate(deltaTime); });
}

// Each pass leaves the deepest overlap and looks again from the new position, since one push can
// cause or cure another. Overlaps left after the last pass wait for the next step.
void CharacterMotor::ResolvePenetrations() {
    std::vector<Collider*>& struck = queries_->struck;
    struck.clear();
    for (int i = 0; i < MaxDecollisionIterations; ++i) {
        Collider* collider = nullptr;
        Vector3 normal;
        float depth = 0;
        if (!queries_->Deepest(*this, position_, rotation_, collider, normal, depth)) break;
        if (SqrMagnitude(normal) < 1e-8f) normal = CharacterUp();
        normal = Normalized(normal);
        // Goes half a skin beyond the surface: a depth of 0.03 moves 0.035.
        position_ += normal * (depth + kSkin * 0.5f);
        ReportStrike(collider, normal, struck);
    }
}

void CharacterMotor::ReportStrike(Collider* collider, const Vector3& normal,
                                  std::vector<Collider*>& reported) {
    const Rigidbody* body = collider->attachedRigidbody();
    // Only kinematic bodies strike; a collider with no body, or with a dynamic one, is pushed out
    // of but not reported.
    if (!body || !body->isKinematic()) return;
    if (std::find(reported.begin(), reported.end(), collider) != reported.end()) return;
    const Vector3 centre = position_ + Rotate(rotation_, Vector3(0, CapsuleYOffset, 0));
    const Vector3 point = centre - normal * CapsuleRadius;
    // Only a body moving toward the character strikes it; one it merely rests against does not.
    if (Dot(KinematicPointVelocity(*body, point), normal) <= 1e-3f) return;
    reported.push_back(collider);
    // ProcessHitStabilityReport is the controller's code and may destroy the collider; the handle
    // then reads empty and OnMovementHit is skipped.
    Ref<Collider> hit(collider);
    HitStabilityReport report;
    EvaluateHitStability(collider, normal, point, position_, rotation_, false, report);
    MotorController* ctl = controller();
    if (ctl)
        Guarded(
            [&] { ctl->ProcessHitStabilityReport(collider, normal, point, position_, rotation_, report); });
    if (hit && (ctl = controller())) Guarded([&] { ctl->OnMovementHit(hit.get(), normal, point, report); });
}

void CharacterMotor::ProbeGround() {
    lastGrounding_ = grounding_;
    // The early returns below leave this blank report, with its normals set to up, as the answer
    // for air.
    grounding_ = CharacterGroundingReport{};
    const Vector3 up = CharacterUp();
    grounding_.GroundNormal = grounding_.InnerGroundNormal = grounding_.OuterGroundNormal = up;
    if (MustUnground()) return;

    // Grounded characters look further down, to stay on slopes and steps going down.
    const float reach =
        lastGrounding_.IsStableOnGround ? std::max(GroundSnapDistance, kContactDistance) : kContactDistance;
    Hit hit;
    // From a skin higher up: a capsule resting in contact would not see the ground it touches.
    const Vector3 start = position_ + up * kSkin;
    // The reach grows by the skin that start was raised, and distance gives it back: a hit at 0.02
    // means a gap of 0.01 below the true pose.
    if (!queries_->Sweep(*this, start, rotation_, -up, reach + kSkin, hit, nullptr, true)) return;
    // From the pose to touching the ground.
    const float distance = hit.distance - kSkin;

    // Stability is judged where the capsule would touch, as the ledge test measures from the
    // bottom sphere to the contact.
    const Vector3 contactPose = position_ - up * distance;
    HitStabilityReport report;
    EvaluateHitStability(hit.collider, hit.normal, hit.point, contactPose, rotation_, true, report);
    if (!report.IsStable) {
        // A steep face touched beside the character hides the floor it stands on: look under its axis.
        const Vector3 centre = contactPose + up * (CapsuleYOffset - CapsuleHeight * 0.5f + CapsuleRadius);
        Hit below;
        if (queries_->Ray(*this, centre, -up, CapsuleRadius + kContactDistance + kSkin, below)) {
            HitStabilityReport floor;
            EvaluateHitStability(below.collider, below.normal, below.point, contactPose, rotation_, true,
                                 floor);
            if (floor.IsStable) {
                hit.collider = below.collider;
                hit.normal = below.normal;
                hit.point = below.point;
                report = floor;
            }
        }
    }
    // Called before the next test, so the controller can hear of a steep hit that is then
    // dismissed as air.
    if (MotorController* ctl = controller())
        Guarded([&] { ctl->OnGroundHit(hit.collider, hit.normal, hit.point, report); });
    // Unstable ground further away than contact is air.
    if (!report.IsStable && distance > kContactDistance) return;

    grounding_.FoundAnyGround = true;
    grounding_.IsStableOnGround = report.IsStable;
    grounding_.GroundCollider = hit.collider;
    grounding_.GroundPoint = hit.point;
    grounding_.GroundNormal = hit.normal;
    grounding_.InnerGroundNormal = SqrMagnitude(report.InnerNormal) > 0 ? report.InnerNormal : hit.normal;
    grounding_.OuterGroundNormal = SqrMagnitude(report.OuterNormal) > 0 ? report.OuterNormal : hit.normal;
    if (report.LedgeDetected && report.IsStable) {
        // On an edge the surface stood on is the one to move along, not the edge's rounded normal.
        const bool innerStable = SqrMagnitude(report.InnerNormal) > 0 && IsStableOnNormal(report.InnerNormal);
        grounding_.GroundNormal = innerStable ? report.InnerNormal : report.OuterNormal;
    }
    // Down to a skin from the contact, measured along its normal. Never up: lifting off a tilted contact
    // each step would walk the character up any edge it presses against.
    const float rest = kSkin / std::max(Dot(hit.normal, up), 0.5f);
    if (report.IsStable && distance > rest) position_ -= up * (distance - rest);
}

void CharacterMotor::EvaluateHitStability(Collider* collider, const Vector3& normal, const Vector3& point,
                                          const Vector3& atPosition, const Quaternion& atRotation,
                                          bool probing, HitStabilityReport& report) {
    // Cleared first, so ground on a layer outside StableGroundLayers comes back unstable with no
    // ledge data.
    report = HitStabilityReport{};
    const bool stableLayer = (StableGroundLayers >> (collider->gameObject().layer() & 31)) & 1u;
    if (!stableLayer) return;
    const Vector3 up = Rotate(atRotation, Vector3Up);
    const bool stableNormal = Angle(up, normal) <= MaxStableSlopeAngle;
    report.IsStable = stableNormal;
    if (!LedgeHandling) return;

    const Vector3 bottomCentre = atPosition + up * (CapsuleYOffset - CapsuleHeight * 0.5f + CapsuleRadius);
    const Vector3 toPoint = point - bottomCentre;
    if (Dot(toPoint, up) > 0) return; // not under the bottom sphere's centre
    const Vector3 lateral = ProjectOnPlane(toPoint, up);
    const float d = Magnitude(lateral);
    if (d < 1e-3f) return; // straight below: the normal says it all
    const Vector3 outward = lateral / d;

    // Inner: toward the character's axis; outer: beyond the contact.
    Hit inner, outer;
    const float length = kLedgeRayHeight + kLedgeRayDepth;
    const Vector3 above = point + up * kLedgeRayHeight;
    const bool innerFound = queries_->Ray(*this, above - outward * kLedgeRayOffset, -up, length, inner);
    const bool outerFound = queries_->Ray(*this, above + outward * kLedgeRayOffset, -up, length, outer);
    report.InnerNormal = innerFound ? inner.normal : Vector3(0, 0, 0);
    report.OuterNormal = outerFound ? outer.normal : Vector3(0, 0, 0);
    const bool innerStable = innerFound && Angle(up, inner.normal) <= MaxStableSlopeAngle;
    const bool outerStable = outerFound && Angle(up, outer.normal) <= MaxStableSlopeAngle;
    // An edge has walkable surface on one side only. The second case is walkable ground met at its
    // rounded corner, where the sweep's normal is tilted past the slope limit though the surface
    // behind it is not.
    report.LedgeDetected = innerStable != outerStable || (innerStable && !stableNormal);
    if (!report.LedgeDetected) return;
    report.IsOnEmptySideOfLedge = !innerStable;
    // With nothing walkable inside, radius 0.5 and MaxStableDistanceFromLedge 0.4, a probe on a
    // walkable outer side holds at d = 0.3 and lets go at 0.45.
    report.DistanceFromLedge = d;
    // Moving into an edge it is a riser (steps handle it); standing on one it holds while the axis is close.
    if (probing)
        report.IsStable =
            innerStable || (outerStable && d <= std::min(MaxStableDistanceFromLedge, CapsuleRadius));
}

// Sweeps, stops a skin short of the hit, turns what is left along the surface and sweeps again.
// Leftover movement after the last iteration is dropped. With ignoreBody set this is a ride: that
// body is passed over, no steps are climbed and baseVelocity_ is left alone.
void CharacterMotor::MoveSwept(Vector3 movement, const Rigidbody* ignoreBody) {
    const bool ride = ignoreBody != nullptr;
    const Vector3 up = CharacterUp();
    Vector3 previousNormal(0, 0, 0);
    bool havePlane = false;
    for (int i = 0; i < MaxMovementIterations; ++i) {
        const float length = Magnitude(movement);
        if (length < kMinMove) break;
        const Vector3 dir = movement / length;
        Hit hit;
        if (!queries_->Sweep(*this, position_, rotation_, dir, length + kSkin, hit, ignoreBody)) {
            position_ += movement;
            break;
        }
        // A length of 0.1 with a hit at 0.06 advances 0.05 and leaves 0.05. A hit closer than the
        // skin advances 0, never backward.
        const float advance = std::clamp(hit.distance - kSkin, 0.0f, length);
        position_ += dir * advance;
        movement = dir * (length - advance);

        HitStabilityReport report;
        EvaluateHitStability(hit.collider, hit.normal, hit.point, position_, rotation_, false, report);
        MotorController* ctl = controller();
        if (ctl)
            Guarded([&] {
                ctl->ProcessHitStabilityReport(hit.collider, hit.normal, hit.point, position_, rotation_,
                                               report);
            });

        // MustUnground is asked again because controller callbacks run after the probe and may
        // have called ForceUnground; a jump is then not bent back along the ground.
        const bool grounded = grounding_.IsStableOnGround && !MustUnground();
        bool stepped = false;
        if (!ride && grounded && StepHandling && !report.IsStable) {
            Vector3 stepPosition = position_;
            Vector3 rest = movement;
            if (TryStepUp(rest, stepPosition, hit)) {
                position_ = stepPosition;
                movement = rest;
                report.ValidStepDetected = true;
                stepped = true;
            }
        }
        if ((ctl = controller()))
            Guarded([&] { ctl->OnMovementHit(hit.collider, hit.normal, hit.point, report); });
        if (stepped) continue;

        Vector3 n = hit.normal;
        if (!ride && grounded) {
            if (report.IsStable) {
                // More walkable ground: follow it.
                movement = GetDirectionTangentToSurface(movement, n) * Magnitude(movement);
                // Only velocity into the surface is turned, with its speed kept; one pointing away
                // is a departure and stays.
                if (Dot(baseVelocity_, n) < 0)
                    baseVelocity_ = GetDirectionTangentToSurface(baseVelocity_, n) * Magnitude(baseVelocity_);
                continue;
            }
            // To a grounded character anything unstable is a wall: no climbing it, no pushing into the floor.
            const Vector3 flat = Normalized(ProjectOnPlane(n, up));
            if (SqrMagnitude(flat) > 0) n = flat;
        }
        // The part into the surface is lost, not redirected: (1, 0, 1) against a wall facing (-1,
        // 0, 0) leaves (0, 0, 1).
        movement = ProjectOnPlane(movement, n);
        if (!ride && Dot(baseVelocity_, n) < 0) baseVelocity_ = ProjectOnPlane(baseVelocity_, n);
        if (havePlane && Dot(movement, previousNormal) < -1e-6f) {
            // Into the previous plane again: along the crease of the two.
            const Vector3 crease = Normalized(Cross(previousNormal, n));
            // In a corner of two upright walls the crease is vertical, so horizontal movement
            // becomes zero and the loop ends at the kMinMove test.
            movement = crease * Dot(movement, crease);
            if (!ride) baseVelocity_ = crease * Dot(baseVelocity_, crease);
        }
        if (!ride && grounded) {
            // Along the walls, on the ground.
            const Vector3 flat = ProjectOnPlane(movement, up);
            // Horizontal length is kept while the direction takes the slope of the ground, so
            // sliding along a wall neither digs in nor lifts off.
            movement = GetDirectionTangentToSurface(flat, grounding_.GroundNormal) * Magnitude(flat);
        }
        previousNormal = n;
        havePlane = true;
    }
}

bool CharacterMotor::TryStepUp(Vector3& movement, Vector3& position, const Hit& blocking) {
    const Vector3 up = CharacterUp();
    const Vector3 feet = position + up * (CapsuleYOffset - CapsuleHeight * 0.5f);
    if (Dot(blocking.point - feet, up) > MaxStepHeight) return false;
    Vector3 flat = ProjectOnPlane(movement, up);
    const float flatLength = Magnitude(flat);
    if (flatLength < kMinMove) return false;
    const Vector3 forward = flat / flatLength;
    // Movement along the face or away from it has nothing to climb.
    if (Dot(forward, blocking.normal) >= 0) return false;

    // Up, across, down onto the tread.
    Hit hit;
    float rise = MaxStepHeight;
    if (queries_->Sweep(*this, position, rotation_, up, MaxStepHeight + kSkin, hit))
        rise = std::max(0.0f, hit.distance - kSkin);
    const Vector3 raised = position + up * rise;
    float across = flatLength;
    if (queries_->Sweep(*this, raised, rotation_, forward, flatLength + kSkin, hit))
        across = std::clamp(hit.distance - kSkin, 0.0f, flatLength);
    if (across < kMinMove) return false;
    const Vector3 over = raised + forward * across;
    // Ground has to turn up within the height just gained, or the character would be set down in
    // the air.
    if (!queries_->Sweep(*this, over, rotation_, -up, rise + kSkin, hit)) return false;
    const float drop = std::max(0.0f, hit.distance - kSkin);
    // With MaxStepHeight 0.4 and a tread 0.3 higher, it rises 0.4, drops 0.1 and lands 0.3 up.
    const Vector3 landed = over - up * drop;
    if (Dot(landed - position, up) <= kSkin * 0.5f) return false; // nothing was climbed
    HitStabilityReport tread;
    // Judged as a probe, so an edge may hold the character while only its rim is on the tread.
    EvaluateHitStability(hit.collider, hit.normal, hit.point, landed, rotation_, true, tread);
    if (MotorController* ctl = controller())
        Guarded([&] {
            ctl->ProcessHitStabilityReport(hit.collider, hit.normal, hit.point, landed, rotation_, tread);
        });
    if (!tread.IsStable) return false;
    position = landed;
    // Only horizontal movement is left over: 0.1 wanted and 0.04 covered leaves 0.06 for the next
    // sweep.
    movement = forward * (flatLength - across);
    return true;
}

void CharacterMotor::ReportDiscreteCollisions() {
    MotorController* ctl = controller();
    if (!ctl) return;
    // Handles: the controller may destroy colliders or move the character from the callback.
    std::vector<Ref<Collider>> touching;
    // Gathered before the first callback, so a character moved by one callback still hears of the
    // rest found at this pose.
    for (Collider* c : queries_->Touching(*this, position_, rotation_))
        touching.emplace_back(c);
    for (const Ref<Collider>& c : touching) {
        Collider* collider = c.get();
        if (!collider || !(ctl = controller())) continue;
        Guarded([&] { ctl->OnDiscreteCollisionDetected(collider); });
    }
}

} // namespace tumblix

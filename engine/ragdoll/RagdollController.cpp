// Ragdoll drives. Pins and muscles are PD drives solved implicitly over the step (the error the step would
// leave is what they act on), so stiff gains stay stable at 50 Hz; each is bounded by a maximum acceleration.
#include "engine/ragdoll/RagdollController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Physics.h"
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "engine/ragdoll/RagdollSystem.h"

#include <btBulletDynamicsCommon.h>
#include <emmintrin.h>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>

namespace tumblix {

namespace {
using tumblix::IsFinite;

// Beyond these a target's change between two steps is a teleport, not a motion to follow.
constexpr float kMaxTargetSpeed = 25; // m/s
constexpr float kMaxTargetSpin = 40;  // rad/s

// The drives' vectors as SSE lanes x, y, z (w spare; a rotation's w in the fourth). Each lane runs the very
// operation that glm or Bullet runs on that component, and sums keep their order, so the results are the same
// bit for bit as the scalar code.
using Lanes = __m128;

[[gnu::always_inline]] inline Lanes Load(const Vector3& v) {
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}
[[gnu::always_inline]] inline Lanes Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
}
[[gnu::always_inline]] inline Lanes Load(const Quaternion& q) {
    static_assert(sizeof(Quaternion) == 4 * sizeof(float) && offsetof(Quaternion, x) == 0 &&
                  offsetof(Quaternion, w) == 3 * sizeof(float));
    return _mm_loadu_ps(&q.x);
}
[[gnu::always_inline]] inline Quaternion ToQuaternion(Lanes q) {
    Quaternion out;
    _mm_storeu_ps(&out.x, q);
    return out;
}
[[gnu::always_inline]] inline Lanes Splat(float s) {
    return _mm_set1_ps(s);
}
[[gnu::always_inline]] inline float LaneX(Lanes v) {
    return _mm_cvtss_f32(v);
}
[[gnu::always_inline]] inline float LaneY(Lanes v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
}
[[gnu::always_inline]] inline float LaneZ(Lanes v) {
    return _mm_cvtss_f32(_mm_movehl_ps(v, v));
}
[[gnu::always_inline]] inline float LaneW(Lanes v) {
    return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
}
[[gnu::always_inline]] inline Vector3 ToVector3(Lanes v) {
    return Vector3(LaneX(v), LaneY(v), LaneZ(v));
}
[[gnu::always_inline]] inline btVector3 ToBtVector3(Lanes v) {
    return btVector3(LaneX(v), LaneY(v), LaneZ(v));
}
// x x' + y y' + z z', summed in that order (glm's dot and Bullet's alike).
[[gnu::always_inline]] inline float Dot3(Lanes a, Lanes b) {
    const Lanes m = _mm_mul_ps(a, b);
    return (LaneX(m) + LaneY(m)) + LaneZ(m);
}
// a x b, each lane the difference of products that glm's and Bullet's cross products take.
[[gnu::always_inline]] inline Lanes Cross3(Lanes a, Lanes b) {
    const Lanes aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const Lanes aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const Lanes bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const Lanes bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}
// No NaN or infinity in x, y or z (or, with lanes 15, in w either).
[[gnu::always_inline]] inline bool AllFinite(Lanes v, int lanes = 7) {
    const Lanes magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    const int finite =
        _mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    return (finite & lanes) == lanes;
}
// M^-1 v for the symmetric 3x3 M with rows r0, r1, r2, as Bullet's inverse() and matrix-vector product work
// it out: the inverse's columns are the cofactor vectors r1 x r2, r2 x r0 and r0 x r1, each times 1 / det.
[[gnu::always_inline]] inline Lanes SolveByInverse(Lanes r0, Lanes r1, Lanes r2, Lanes v) {
    const Lanes c0 = Cross3(r1, r2), c1 = Cross3(r2, r0), c2 = Cross3(r0, r1);
    const Lanes s = Splat(1.0f / Dot3(r0, c0));
    const Lanes vx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const Lanes vy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const Lanes vz = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(c0, s), vx), _mm_mul_ps(_mm_mul_ps(c1, s), vy)),
                      _mm_mul_ps(_mm_mul_ps(c2, s), vz));
}

// p * q as glm works it out, its four components at once: every lane takes glm's products and sums them in
// glm's order (a difference as the sum of the negated product), so the result is the same bit for bit.
[[gnu::always_inline]] inline Lanes MulLanes(Lanes P, Lanes Q) {
    // Lanes x, y, z, w: p.w q; then p.xyzx q.wwwx, p.yzxy q.zxyy and p.zxyz q.yzxz.
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(P, P, _MM_SHUFFLE(3, 3, 3, 3)), Q);
    const __m128 t2 =
        _mm_mul_ps(_mm_shuffle_ps(P, P, _MM_SHUFFLE(0, 2, 1, 0)), _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(0, 3, 3, 3)));
    const __m128 t3 =
        _mm_mul_ps(_mm_shuffle_ps(P, P, _MM_SHUFFLE(1, 0, 2, 1)), _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(1, 1, 0, 2)));
    const __m128 t4 =
        _mm_mul_ps(_mm_shuffle_ps(P, P, _MM_SHUFFLE(2, 1, 0, 2)), _mm_shuffle_ps(Q, Q, _MM_SHUFFLE(2, 0, 2, 1)));
    const __m128 negateW = _mm_set_ps(-0.0f, 0.0f, 0.0f, 0.0f);
    __m128 r = _mm_add_ps(t1, _mm_xor_ps(t2, negateW));
    r = _mm_add_ps(r, _mm_xor_ps(t3, negateW));
    return _mm_sub_ps(r, t4);
}

// q with its vector part negated (glm's conjugate).
[[gnu::always_inline]] inline Lanes ConjugateLanes(Lanes q) {
    return _mm_xor_ps(q, _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f));
}

// atan(x) / x from x^2, for x^2 <= 1/16 (x up to 0.25): the Taylor series to x^10, whose next term is below
// float precision there.
float AtanOverX(float x2) {
    return 1.0f + x2 * (-1.0f / 3 + x2 * (1.0f / 5 + x2 * (-1.0f / 7 + x2 * (1.0f / 9 + x2 * (-1.0f / 11)))));
}

// The rotation as axis times angle (radians), along the shorter arc, in lanes x, y, z (the fourth is spare).
// The angle is 2 atan(s / w) for the vector part's length s; up to about 28 degrees (the drives' usual errors
// and every step's turn of a target) it comes from the series, without the square root or the arc tangent.
// Inlined, as StablePD: called out of line, the vectors' trips through registers and the stack cost about as
// much as the arithmetic.
[[gnu::always_inline]] inline Lanes RotationVector(Lanes q) {
    if (LaneW(q) < 0) q = _mm_xor_ps(q, _mm_set1_ps(-0.0f));
    const float w = LaneW(q);
    const float s2 = Dot3(q, q); // of the vector part
    if (s2 < 1e-12f) return _mm_mul_ps(q, Splat(2.0f));
    if (w > 0) {
        const float invW = 1.0f / w;
        const float x2 = s2 * invW * invW; // tan^2 of half the angle
        if (x2 <= 1.0f / 16) return _mm_mul_ps(q, Splat(2.0f * invW * AtanOverX(x2)));
    }
    // For w > 0, atan2(s, w) is atan(s / w), which is how the C library works it out, less its case analysis
    // (the same bits); w = +-0 (half a turn) keeps atan2.
    const float s = std::sqrt(s2);
    const float angle = 2.0f * (w > 0 ? std::atan(s / w) : std::atan2(s, w));
    return _mm_mul_ps(q, Splat(angle / s));
}

// The acceleration that, applied over the step, leaves the body at the spring-damper's own next state:
// `error` is toward the target now, `velocity` the body's own (relative) velocity, `velocityError` toward
// the target's. `denominator` is the gains' 1 + damper dt + spring dt^2 (see Denominator).
[[gnu::always_inline]] inline Lanes StablePD(Lanes error, Lanes velocity, Lanes velocityError, float dt,
                                             const DriveGains& g, float denominator) {
    // (spring (error - dt velocity) + damper velocityError) / denominator
    Lanes a =
        _mm_div_ps(_mm_add_ps(_mm_mul_ps(Splat(g.spring), _mm_sub_ps(error, _mm_mul_ps(Splat(dt), velocity))),
                              _mm_mul_ps(Splat(g.damper), velocityError)),
                   Splat(denominator));
    // Bounded by its length, compared squared (a negative bound turns every acceleration around, as ever).
    const float len2 = Dot3(a, a);
    if (len2 > 0 && (g.maxAcceleration < 0 || len2 > g.maxAcceleration * g.maxAcceleration))
        a = _mm_mul_ps(a, Splat(g.maxAcceleration / std::sqrt(len2)));
    return a;
}

float Denominator(const DriveGains& g, float dt) {
    return 1.0f + g.damper * dt + g.spring * dt * dt;
}

btTransform Frame(const Vector3& p, const Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

} // namespace

RagdollController::RagdollController() = default;

RagdollController::~RagdollController() {
    DropJoints();
}

void RagdollController::Awake() {
    RagdollSystem::Add(*this);
}

void RagdollController::OnEnable() {
    snapPending_ = true;
}

void RagdollController::OnDisable() {
    DropJoints();
}

void RagdollController::OnDestroy() {
    DropJoints();
    RagdollSystem::Remove(*this);
}

int RagdollController::AddMuscle(std::string name, Rigidbody& body, GameObject& target, int parent,
                                 const JointLimits& limits) {
    if (parent < -1 || parent >= static_cast<int>(muscles_.size())) {
        Debug::LogError("RagdollController: muscle " + name + " names parent " + std::to_string(parent) +
                        ", which is not an earlier muscle");
        return -1;
    }
    if (MuscleIndex(&body) >= 0) {
        Debug::LogError("RagdollController: the body of muscle " + name + " already drives a muscle");
        return -1;
    }
    if (limits.low.y <= -90 || limits.high.y >= 90) {
        Debug::LogError("RagdollController: muscle " + name + " needs its y limits inside (-90, 90)");
        return -1;
    }
    const Transform& tt = target.transform();
    const Transform& bt = body.transform();
    const Quaternion tInv = Inverse(tt.rotation());

    Muscle m;
    m.name = std::move(name);
    m.rigidbody = &body;
    m.target = &target;
    m.parent = parent;
    m.limits = limits;
    m.offsetRotation = Normalize(tInv * bt.rotation());
    m.offsetPosition = Rotate(tInv, bt.position() - tt.position());

    // The joint sits at the bone's origin, its axes the bone's axes at rest.
    Runtime rt;
    rt.targetInverse = Inverse(rt.targetRotation);
    const Quaternion bInv = Inverse(bt.rotation());
    rt.frameRotationB = Normalize(bInv * tt.rotation());
    rt.framePositionB = Rotate(bInv, tt.position() - bt.position());
    if (parent >= 0) {
        const Transform& pt = muscles_[static_cast<std::size_t>(parent)].rigidbody->transform();
        const Quaternion pInv = Inverse(pt.rotation());
        rt.frameRotationA = Normalize(pInv * tt.rotation());
        rt.framePositionA = Rotate(pInv, tt.position() - pt.position());
    }

    const int index = static_cast<int>(muscles_.size());
    muscles_.push_back(std::move(m));
    runtime_.push_back(rt);
    reads_.emplace_back();
    auto* broadcaster = body.gameObject().GetComponent<CollisionBroadcaster>();
    if (!broadcaster) broadcaster = &body.gameObject().AddComponent<CollisionBroadcaster>();
    broadcaster->ragdoll = this;
    broadcaster->muscleIndex = index;
    DropJoints();
    return index;
}

int RagdollController::MuscleIndex(const Rigidbody* body) const {
    for (std::size_t i = 0; i < muscles_.size(); ++i)
        if (body && muscles_[i].rigidbody.get() == body) return static_cast<int>(i);
    return -1;
}

std::vector<Rigidbody*> RagdollController::rigidbodies() const {
    std::vector<Rigidbody*> out;
    for (Rigidbody* rb : gameObject().GetComponentsInChildren<Rigidbody>())
        if (rb->enabled()) out.push_back(rb);
    return out;
}

bool RagdollController::isActive() const {
    return isActiveAndEnabled();
}

int RagdollController::rootMuscle() const {
    for (std::size_t i = 0; i < muscles_.size(); ++i)
        if (muscles_[i].parent < 0) return static_cast<int>(i);
    return -1;
}

// Inlined into its callers (all in this file): a kept read is a few loads and compares, less than the call.
[[gnu::always_inline]] inline const RagdollController::TargetRead*
RagdollController::ReadTarget(std::size_t i) const {
    const Muscle& m = muscles_[i];
    GameObject* target = m.target.get();
    if (!target) return nullptr;
    TargetRead& r = reads_[i];
    const Transform& t = target->transform();
    const std::uint64_t version = t.version();
    // The version first: it is what moves from step to step.
    if (r.version != version || r.from.get() != target || !SameBits(r.offsetPosition, m.offsetPosition) ||
        !SameBits(r.offsetRotation, m.offsetRotation)) {
        const Quaternion q = t.rotation();
        r.position = t.position() + Rotate(q, m.offsetPosition);
        r.rotation = Normalize(ToQuaternion(MulLanes(Load(q), Load(m.offsetRotation))));
        r.from = target;
        r.version = version;
        r.offsetPosition = m.offsetPosition;
        r.offsetRotation = m.offsetRotation;
    }
    return &r;
}

Vector3 RagdollController::TargetPosition(int i) const {
    const Muscle& m = muscles_.at(static_cast<std::size_t>(i));
    if (const TargetRead* r = ReadTarget(static_cast<std::size_t>(i))) return r->position;
    return m.rigidbody ? m.rigidbody->position() : Vector3(0, 0, 0);
}

Quaternion RagdollController::TargetRotation(int i) const {
    const Muscle& m = muscles_.at(static_cast<std::size_t>(i));
    if (const TargetRead* r = ReadTarget(static_cast<std::size_t>(i))) return r->rotation;
    return m.rigidbody ? m.rigidbody->rotation() : Quaternion(1, 0, 0, 0);
}

float RagdollController::PositionError(int i) const {
    const Muscle& m = muscles_.at(static_cast<std::size_t>(i));
    if (!m.rigidbody) return 0;
    return Distance(m.rigidbody->position(), TargetPosition(i));
}

bool RagdollController::AnyPositionErrorAbove(float distance) const {
    // Compared squared: no error is negative, so every one is above a negative distance.
    const float bound = distance < 0 ? -1.0f : distance * distance;
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        const Rigidbody* rb = muscles_[i].rigidbody.get();
        if (!rb) {
            if (0.0f > distance) return true; // no body: an error of 0
            continue;
        }
        const TargetRead* r = ReadTarget(i);
        const Vector3 body = rb->position();
        const Vector3 error = body - (r ? r->position : body);
        if (glm::dot(error, error) > bound) return true;
    }
    return false;
}

bool RagdollController::BodiesReady() {
    bodies_.resize(muscles_.size());
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        // A body switched off, or on an inactive object, has left the world (its OnDisable takes it out), so
        // the broadphase handle answers for that too, without a walk up its object's hierarchy.
        const Rigidbody* rb = muscles_[i].rigidbody.get();
        if (!rb) return false;
        btRigidBody* b = rb->body();
        if (!b->getBroadphaseHandle()) return false;
        bodies_[i] = b;
    }
    return true;
}

void RagdollController::StepDrives(float dt) {
    if (muscles_.empty()) return;
    if (!gameObject().activeInHierarchy() || !BodiesReady()) {
        DropJoints();
        return;
    }
    ReadTargets(dt);
    if (!enabled()) {
        FollowTargets();
        return;
    }
    if (kinematic_)
        GoDynamic();
    else if (snapPending_)
        PlaceOnTargets(true);
    snapPending_ = false;
    if (joints_.empty()) BuildJoints();
    // A body's rotation is read once: as its own muscle's and as its children's parent.
    const std::size_t n = muscles_.size();
    bodyRotations_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        bodyRotations_[i] = FromBt(bodies_[i]->getWorldTransform().getRotation());
    const StepWeights w{Mathf::Clamp01(pinWeight), Mathf::Clamp01(muscleWeight), dt,
                        Denominator(pinDrive, dt), Denominator(muscleDrive, dt)};
    woken_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (DriveMuscle(i, w)) {
            woken_[i] = 1;
            if (const int p = muscles_[i].parent; p >= 0) woken_[static_cast<std::size_t>(p)] = 1;
        }
    // Waking is the same whichever drive asks first, and once is enough.
    for (std::size_t i = 0; i < n; ++i)
        if (woken_[i]) bodies_[i]->activate(true);
}

void RagdollController::ReadTargets(float dt) {
    bool bad = false;
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        Runtime& rt = runtime_[i];
        Vector3 p;
        Quaternion q;
        if (const TargetRead* read = ReadTarget(i)) {
            p = read->position;
            q = read->rotation;
        } else {
            p = TargetPosition(static_cast<int>(i));
            q = TargetRotation(static_cast<int>(i));
        }
        const Lanes position = Load(p), rotation = Load(q);
        if (!AllFinite(position) || !AllFinite(rotation, 15)) {
            // Keep following the last sound pose rather than feed the bad one to Bullet.
            rt.targetVelocity = rt.targetAngularVelocity = Vector3(0, 0, 0);
            bad = true;
            continue;
        }
        if (rt.seen) {
            const Lanes step = Splat(dt);
            const Lanes v = _mm_div_ps(_mm_sub_ps(position, Load(rt.targetPosition)), step);
            const Lanes w = _mm_div_ps(RotationVector(MulLanes(rotation, Load(rt.targetInverse))), step);
            rt.targetVelocity =
                Dot3(v, v) > kMaxTargetSpeed * kMaxTargetSpeed ? Vector3(0, 0, 0) : ToVector3(v);
            rt.targetAngularVelocity =
                Dot3(w, w) > kMaxTargetSpin * kMaxTargetSpin ? Vector3(0, 0, 0) : ToVector3(w);
        }
        rt.targetPosition = p;
        rt.targetRotation = q;
        rt.targetInverse = ToQuaternion(ConjugateLanes(rotation));
        rt.seen = true;
    }
    if (bad && !badTargets_)
        Debug::LogError("RagdollController: " + gameObject().name() +
                        " has a target with a non-finite pose; its last sound pose is kept");
    badTargets_ = bad;
}

void RagdollController::FollowTargets() {
    if (!kinematic_) {
        DropJoints();
        for (Muscle& m : muscles_)
            m.rigidbody->SetKinematic(true);
        kinematic_ = true;
    }
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        muscles_[i].rigidbody->SetPosition(runtime_[i].targetPosition);
        muscles_[i].rigidbody->SetRotation(runtime_[i].targetRotation);
    }
}

void RagdollController::GoDynamic() {
    for (Muscle& m : muscles_)
        m.rigidbody->SetKinematic(false);
    kinematic_ = false;
    PlaceOnTargets(true);
}

void RagdollController::PlaceOnTargets(bool withTargetVelocity) {
    DropJoints();
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        Rigidbody* rb = muscles_[i].rigidbody.get();
        if (!rb) continue;
        const Runtime& rt = runtime_[i];
        if (withTargetVelocity) {
            // One step behind, moving with the target: the coming step lands the body on it.
            const float dt = Time::kFixedDeltaTime;
            const Vector3 turn = -rt.targetAngularVelocity * dt;
            const float angle = glm::length(turn);
            const Quaternion back =
                angle > 1e-7f ? AngleAxis(angle * Mathf::Rad2Deg, turn / angle) : kIdentity;
            rb->SetPosition(rt.targetPosition - rt.targetVelocity * dt);
            rb->SetRotation(Normalize(back * rt.targetRotation));
            rb->SetVelocity(rt.targetVelocity);
            rb->SetAngularVelocity(rt.targetAngularVelocity);
        } else {
            rb->SetPosition(rt.targetPosition);
            rb->SetRotation(rt.targetRotation);
            rb->SetVelocity(Vector3(0, 0, 0));
            rb->SetAngularVelocity(Vector3(0, 0, 0));
        }
    }
}

void RagdollController::Rebuild() {
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        Runtime& rt = runtime_[i];
        const Vector3 p = TargetPosition(static_cast<int>(i));
        const Quaternion q = TargetRotation(static_cast<int>(i));
        if (IsFinite(p) && IsFinite(q)) {
            rt.targetPosition = p;
            rt.targetRotation = q;
            rt.targetInverse = Inverse(q);
            rt.seen = true;
        }
        rt.targetVelocity = rt.targetAngularVelocity = Vector3(0, 0, 0);
    }
    PlaceOnTargets(false);
}

void RagdollController::BuildJoints() {
    btDiscreteDynamicsWorld& world = Physics::world();
    for (std::size_t i = 0; i < muscles_.size(); ++i) {
        const Muscle& m = muscles_[i];
        if (m.parent < 0) continue;
        const Runtime& rt = runtime_[i];
        btRigidBody& a = *muscles_[static_cast<std::size_t>(m.parent)].rigidbody->body();
        btRigidBody& b = *m.rigidbody->body();
        auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(
            a, b, Frame(rt.framePositionA, rt.frameRotationA), Frame(rt.framePositionB, rt.frameRotationB),
            RO_XYZ);
        joint->setLinearLowerLimit(btVector3(0, 0, 0));
        joint->setLinearUpperLimit(btVector3(0, 0, 0));
        // Bullet measures the angles of the parent's frame seen from the muscle's: the signs flip.
        joint->setAngularLowerLimit(ToBt(-m.limits.high * Mathf::Deg2Rad));
        joint->setAngularUpperLimit(ToBt(-m.limits.low * Mathf::Deg2Rad));
        world.addConstraint(joint.get(), true);
        joints_.push_back(std::move(joint));
    }
}

void RagdollController::DropJoints() {
    if (joints_.empty()) return;
    btDiscreteDynamicsWorld& world = Physics::world();
    for (auto& j : joints_)
        world.removeConstraint(j.get());
    joints_.clear();
}

inline bool RagdollController::DriveMuscle(std::size_t index, const StepWeights& sw) {
    const Muscle& m = muscles_[index];
    const Runtime& rt = runtime_[index];
    btRigidBody& b = *bodies_[index];
    if (b.getInvMass() <= 0) return false;
    const float dt = sw.dt;
    const float wp = sw.pin * Mathf::Clamp01(m.pinWeightMultiplier);
    const float wm = sw.muscle * Mathf::Clamp01(m.muscleWeightMultiplier);
    bool driven = false;

    if (wp > 0) {
        const Lanes x = Load(b.getWorldTransform().getOrigin());
        const Lanes v = Load(b.getLinearVelocity());
        const Lanes weight = Splat(wp);
        Lanes a =
            _mm_mul_ps(StablePD(_mm_sub_ps(Load(rt.targetPosition), x), v,
                                _mm_sub_ps(Load(rt.targetVelocity), v), dt, pinDrive, sw.pinDenominator),
                       weight);
        if (compensateGravity) a = _mm_sub_ps(a, _mm_mul_ps(Load(b.getGravity()), weight));
        const Lanes force = _mm_div_ps(a, Splat(b.getInvMass()));
        if (AllFinite(force)) {
            b.applyCentralForce(ToBtVector3(force));
            driven = true;
        }
    }

    // The root muscle has no parent to push against: its rotation is held to the world, like a pin.
    btRigidBody* parent = m.parent >= 0 ? bodies_[static_cast<std::size_t>(m.parent)] : nullptr;
    const float w = parent ? wm : wp;
    if (w > 0) {
        const Lanes q = Load(bodyRotations_[index]);
        Lanes desired = Load(rt.targetRotation);
        Lanes spin = Load(b.getAngularVelocity());
        Lanes targetSpin = Load(rt.targetAngularVelocity);
        // Between two bodies the drive turns them against each other: it acts through their joint inertia.
        const btMatrix3x3& inertiaB = b.getInvInertiaTensorWorld();
        Lanes r0 = Load(inertiaB[0]), r1 = Load(inertiaB[1]), r2 = Load(inertiaB[2]);
        if (parent) {
            const Runtime& pr = runtime_[static_cast<std::size_t>(m.parent)];
            const Lanes qp = Load(bodyRotations_[static_cast<std::size_t>(m.parent)]);
            desired = MulLanes(MulLanes(qp, Load(pr.targetInverse)), desired);
            spin = _mm_sub_ps(spin, Load(parent->getAngularVelocity()));
            targetSpin = _mm_sub_ps(targetSpin, Load(pr.targetAngularVelocity));
            const btMatrix3x3& inertiaP = parent->getInvInertiaTensorWorld();
            r0 = _mm_add_ps(r0, Load(inertiaP[0]));
            r1 = _mm_add_ps(r1, Load(inertiaP[1]));
            r2 = _mm_add_ps(r2, Load(inertiaP[2]));
        }
        const Lanes alpha =
            _mm_mul_ps(StablePD(RotationVector(MulLanes(desired, ConjugateLanes(q))), spin,
                                _mm_sub_ps(targetSpin, spin), dt, muscleDrive, sw.muscleDenominator),
                       Splat(w));
        const Lanes torque = SolveByInverse(r0, r1, r2, alpha);
        if (AllFinite(torque)) {
            const btVector3 t = ToBtVector3(torque);
            b.applyTorque(t);
            if (parent) parent->applyTorque(-t);
            driven = true;
        }
    }
    return driven;
}

void RagdollController::Hit(int muscle, float unpin, const Vector3& force, const Vector3& position) {
    if (muscle < 0 || muscle >= static_cast<int>(muscles_.size())) {
        Debug::LogError("RagdollController: hit on muscle " + std::to_string(muscle) + " of " +
                        std::to_string(muscles_.size()));
        return;
    }
    if (!std::isfinite(unpin) || unpin < 0 || !IsFinite(force) || !IsFinite(position)) {
        Debug::LogError("RagdollController: hit on muscle " +
                        muscles_[static_cast<std::size_t>(muscle)].name +
                        " ignored: unpin must be finite and not negative, force and position finite");
        return;
    }
    // A switched-off ragdoll follows its animation and takes no hits.
    if (!isActive() || kinematic_) return;

    // The unpin spreads along the joints, halving (by default) at each.
    const float drop = unpin / std::max(collisionResistance, 1e-3f);
    std::vector<int> distance(muscles_.size(), -1);
    std::deque<int> open{muscle};
    distance[static_cast<std::size_t>(muscle)] = 0;
    while (!open.empty()) {
        const int at = open.front();
        open.pop_front();
        for (std::size_t k = 0; k < muscles_.size(); ++k) {
            const bool linked = muscles_[k].parent == at ||
                                muscles_[static_cast<std::size_t>(at)].parent == static_cast<int>(k);
            if (linked && distance[k] < 0) {
                distance[k] = distance[static_cast<std::size_t>(at)] + 1;
                open.push_back(static_cast<int>(k));
            }
        }
    }
    for (std::size_t k = 0; k < muscles_.size(); ++k) {
        if (distance[k] < 0) continue;
        float& pin = muscles_[k].pinWeightMultiplier;
        pin = std::max(0.0f, pin - drop * std::pow(hitFalloff, static_cast<float>(distance[k])));
    }

    Rigidbody* rb = muscles_[static_cast<std::size_t>(muscle)].rigidbody.get();
    if (!rb || !rb->body()->getBroadphaseHandle()) return;
    btRigidBody& b = *rb->body();
    btVector3 impulse = ToBt(force);
    const float speed = impulse.length() * b.getInvMass();
    if (speed > maxHitSpeed && speed > 0) impulse *= maxHitSpeed / speed;
    b.applyImpulse(impulse, ToBt(position) - b.getWorldTransform().getOrigin());
    b.activate(true);
}

} // namespace tumblix

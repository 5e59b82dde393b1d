// The poses are Euler angles per bone (hip, shoulder and elbow flexion are negative x, knee flexion positive
// x, left abduction negative z), blended linearly: every motion here turns mostly about one axis.
#include "engine/ragdoll/AnimatedBody.h"

#include "engine/av/Animator.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/ragdoll/PuppetBehaviour.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

namespace {

using B = HumanBone;
constexpr int I(B b) {
    return static_cast<int>(b);
}

BodyPose Stand() {
    BodyPose p;
    p.euler[I(B::UpperArmL)] = Vector3(0, 0, -6);
    p.euler[I(B::UpperArmR)] = Vector3(0, 0, 6);
    p.euler[I(B::LowerArmL)] = Vector3(-10, 0, 0);
    p.euler[I(B::LowerArmR)] = Vector3(-10, 0, 0);
    return p;
}

BodyPose Lerp(const BodyPose& a, const BodyPose& b, float t) {
    BodyPose p;
    p.hips = a.hips + (b.hips - a.hips) * t;
    for (int i = 0; i < kHumanBoneCount; ++i)
        p.euler[i] = a.euler[i] + (b.euler[i] - a.euler[i]) * t;
    return p;
}

// One stride at phase (radians): left leg forward at a quarter cycle, arms against the legs.
BodyPose Run(float phase) {
    BodyPose p = Stand();
    const float s = std::sin(phase), c = std::cos(phase);
    p.hips = Vector3(0, 0.91f + 0.03f * std::cos(2 * phase), 0);
    p.euler[I(B::Hips)] = Vector3(8, 6 * s, 0);
    p.euler[I(B::Spine)] = Vector3(6, -10 * s, 0);
    p.euler[I(B::Head)] = Vector3(-8, 4 * s, 0);
    p.euler[I(B::UpperLegL)] = Vector3(-10 - 35 * s, 0, 0);
    p.euler[I(B::UpperLegR)] = Vector3(-10 + 35 * s, 0, 0);
    // The knee folds while its leg swings forward.
    p.euler[I(B::LowerLegL)] = Vector3(15 + 60 * std::max(0.0f, c), 0, 0);
    p.euler[I(B::LowerLegR)] = Vector3(15 + 60 * std::max(0.0f, -c), 0, 0);
    p.euler[I(B::UpperArmL)] = Vector3(35 * s, 0, -8);
    p.euler[I(B::UpperArmR)] = Vector3(-35 * s, 0, 8);
    p.euler[I(B::LowerArmL)] = Vector3(-70, 0, 0);
    p.euler[I(B::LowerArmR)] = Vector3(-70, 0, 0);
    return p;
}

BodyPose Air(const BodyPose& from) {
    BodyPose p = from;
    p.euler[I(B::Spine)] = Vector3(-5, 0, 0);
    p.euler[I(B::UpperLegL)] = Vector3(-50, 0, -5);
    p.euler[I(B::UpperLegR)] = Vector3(-35, 0, 5);
    p.euler[I(B::LowerLegL)] = Vector3(80, 0, 0);
    p.euler[I(B::LowerLegR)] = Vector3(60, 0, 0);
    p.euler[I(B::UpperArmL)] = Vector3(-20, 0, -100);
    p.euler[I(B::UpperArmR)] = Vector3(-20, 0, 100);
    p.euler[I(B::LowerArmL)] = Vector3(-30, 0, 0);
    p.euler[I(B::LowerArmR)] = Vector3(-30, 0, 0);
    return p;
}

void AddFlinch(BodyPose& p, float w) {
    p.euler[I(B::Hips)] += Vector3(-8, 0, 0) * w;
    p.euler[I(B::Spine)] += Vector3(-20, 0, 0) * w;
    p.euler[I(B::Head)] += Vector3(-25, 0, 0) * w;
    p.euler[I(B::UpperArmL)] += Vector3(-20, 0, -45) * w;
    p.euler[I(B::UpperArmR)] += Vector3(-20, 0, 45) * w;
}

BodyPose Lying(bool prone) {
    BodyPose p;
    p.hips = Vector3(0, 0.12f, 0);
    // Prone: face down, head toward the root's forward; supine: face up, head toward its back.
    p.euler[I(B::Hips)] = Vector3(prone ? 90.0f : -90.0f, 0, 0);
    return p;
}

BodyPose Kneel() {
    BodyPose p;
    p.hips = Vector3(0, 0.5f, -0.05f);
    p.euler[I(B::Hips)] = Vector3(60, 0, 0);
    p.euler[I(B::UpperLegL)] = p.euler[I(B::UpperLegR)] = Vector3(-60, 0, 0);
    p.euler[I(B::LowerLegL)] = p.euler[I(B::LowerLegR)] = Vector3(90, 0, 0);
    p.euler[I(B::UpperArmL)] = Vector3(-60, 0, -5);
    p.euler[I(B::UpperArmR)] = Vector3(-60, 0, 5);
    return p;
}

BodyPose Sit() {
    BodyPose p;
    p.hips = Vector3(0, 0.13f, 0);
    p.euler[I(B::Hips)] = Vector3(-10, 0, 0);
    p.euler[I(B::Spine)] = Vector3(20, 0, 0);
    p.euler[I(B::UpperLegL)] = p.euler[I(B::UpperLegR)] = Vector3(-80, 0, 0);
    p.euler[I(B::LowerLegL)] = p.euler[I(B::LowerLegR)] = Vector3(20, 0, 0);
    p.euler[I(B::UpperArmL)] = Vector3(30, 0, -10);
    p.euler[I(B::UpperArmR)] = Vector3(30, 0, 10);
    return p;
}

BodyPose Squat() {
    BodyPose p;
    p.hips = Vector3(0, 0.48f, 0);
    p.euler[I(B::Hips)] = Vector3(25, 0, 0);
    p.euler[I(B::Spine)] = Vector3(10, 0, 0);
    p.euler[I(B::Head)] = Vector3(-15, 0, 0);
    p.euler[I(B::UpperLegL)] = p.euler[I(B::UpperLegR)] = Vector3(-115, 0, 0);
    p.euler[I(B::LowerLegL)] = p.euler[I(B::LowerLegR)] = Vector3(125, 0, 0);
    p.euler[I(B::UpperArmL)] = Vector3(-40, 0, -5);
    p.euler[I(B::UpperArmR)] = Vector3(-40, 0, 5);
    return p;
}

float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

BodyPose GetUp(bool prone, float t) {
    struct Key {
        float at;
        BodyPose pose;
    };
    const Key seq[4] = {
        {0, Lying(prone)}, prone ? Key{0.3f, Kneel()} : Key{0.35f, Sit()}, {0.68f, Squat()}, {1, Stand()}};
    t = Mathf::Clamp01(t);
    for (int i = 0; i < 3; ++i)
        if (t <= seq[i + 1].at)
            return Lerp(seq[i].pose, seq[i + 1].pose, Smooth((t - seq[i].at) / (seq[i + 1].at - seq[i].at)));
    return Stand();
}

} // namespace

float AnimatedBody::Float(const std::string& name) const {
    const Animator* a = animator.get();
    return a ? a->GetFloatOr(name, 0.0f) : 0.0f;
}

bool AnimatedBody::Bool(const std::string& name, bool fallback) const {
    const Animator* a = animator.get();
    return a ? a->GetBoolOr(name, fallback) : fallback;
}

void AnimatedBody::FixedUpdate() {
    Pose(Time::deltaTime());
}

void AnimatedBody::Pose(float dt) {
    // A whole physics step has run since the bones were last written, so their transforms have left the
    // cache: ask for them now, while the pose is worked out, rather than wait on each in turn as Apply marks
    // them.
    for (const Ref<GameObject>& b : bones)
        if (const GameObject* bone = b.get()) Prefetch(&bone->transform(), 2);
    const float forward = Float(forwardParameter);
    const bool grounded = Bool(onGroundParameter, true);
    if (Bool(hitParameter, false)) {
        flinch_ = 0;
        animator->ResetTrigger(hitParameter);
    }
    const float runTarget = Mathf::Clamp01(std::isfinite(forward) ? forward : 0.0f);
    run_ = Mathf::MoveTowards(run_, runTarget, runBlendSpeed * dt);
    air_ = Mathf::MoveTowards(air_, grounded ? 0.0f : 1.0f, airBlendSpeed * dt);
    flinch_ += dt;
    const float cadence = std::clamp(std::isfinite(forward) ? forward : 0.0f, 0.4f, 1.5f);
    phase_ = std::fmod(phase_ + 2 * Mathf::PI * strideFrequency * cadence * dt, 2 * Mathf::PI);

    const PuppetBehaviour* p = puppet.get();
    if (p && p->state() == PuppetState::GetUp) {
        Apply(GetUp(p->getUpProne(), p->getUpProgress()));
        return;
    }
    // A blend or a flinch of weight 0 is left out: it would add zeros to angles none of which is -0, which
    // leaves every bit as it was.
    BodyPose pose = run_ != 0 ? Lerp(Stand(), Run(phase_), run_) : Stand();
    if (air_ != 0) pose = Lerp(pose, Air(pose), air_);
    // A quick flinch in, a slower way back.
    const float attack = 0.25f * flinchTime;
    const float flinch = flinch_ < attack ? flinch_ / attack : 1 - (flinch_ - attack) / (flinchTime - attack);
    if (const float w = Smooth(Mathf::Clamp01(flinch)); w != 0) AddFlinch(pose, w);
    Apply(pose);
}

void AnimatedBody::Apply(const BodyPose& pose) {
    for (int i = 0; i < kHumanBoneCount; ++i) {
        GameObject* bone = bones[static_cast<std::size_t>(i)].get();
        if (!bone) continue;
        Transform& t = bone->transform();
        if (i == I(B::Hips)) t.SetLocalPosition(pose.hips);
        const Vector3& e = pose.euler[static_cast<std::size_t>(i)];
        BoneTurn& turn = turns_[static_cast<std::size_t>(i)];
        if (!turn.set || !SameBits(turn.euler, e)) {
            turn.set = true;
            turn.euler = e;
            turn.rotation = Euler(e);
        }
        t.SetLocalRotation(turn.rotation);
    }
}

} // namespace tumblix

#include "game/course/BallSpawner.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/CourseLog.h"
#include "game/course/MapFormat.h"
#include "game/match/CourseTriggers.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"
#include "net/service/TransformSync.h"

#include <algorithm>
#include <functional>

namespace tumblix::game {
namespace {

// The object itself, then its active descendants, parents before children.
GameObject* FindLaunchPoint(GameObject& root) {
    if (root.name().find(BallSpawner::kProjectileParent) != std::string::npos) return &root;
    for (Transform* child : root.transform().children()) {
        if (!child->gameObject().activeInHierarchy()) continue;
        if (GameObject* found = FindLaunchPoint(child->gameObject())) return found;
    }
    return nullptr;
}

} // namespace

void BallSpawner::Start() {
    arrowsParent = FindLaunchPoint(gameObject());
    if (NetworkService::IsMasterClient()) CreateArrow();
}

void BallSpawner::OnEnable() {
    NetworkService::AddCallbackTarget(this);
}

void BallSpawner::OnDisable() {
    NetworkService::RemoveCallbackTarget(this);
}

void BallSpawner::CreateArrow() {
    GameObject* launchPoint = arrowsParent.get();
    if (!launchPoint) {
        if (!noLaunchPointLogged_) LogInert(*this, std::string("\"") + kProjectileParent + "\" launch point");
        noLaunchPointLogged_ = true;
        return;
    }
    arrowReady = false;
    arrowSize = 0;
    // A ball prepared while the last one was still flying must not be replaced before its own launch.
    delayToSpawn = 0;
    currentArrow = NetworkService::InstantiateRoomObject(prefabName, launchPoint->transform().position(),
                                                         launchPoint->transform().rotation());
    if (GameObject* ball = currentArrow.get()) {
        if (auto* body = ball->GetComponent<Rigidbody>()) body->SetKinematic(true);
        ball->transform().SetLocalScale(Vector3(0));
    }
    timeToShoot = shootingDelay;
}

void BallSpawner::FixedUpdate() {
    if (!arrowsParent || !NetworkService::IsMasterClient()) return;
    const float dt = Time::fixedDeltaTime();
    if (!arrowReady) {
        arrowSize += 4 * dt;
        if (GameObject* ball = currentArrow.get())
            ball->transform().SetLocalScale(Vector3(1) * std::clamp(arrowSize, 0.0f, 1.0f));
        if (arrowSize >= 1) arrowReady = true;
    } else if (delayToSpawn > 0) {
        delayToSpawn -= dt;
        if (delayToSpawn <= 0) CreateArrow();
    } else if (timeToShoot > 0) {
        timeToShoot -= dt;
    } else if (!currentArrow) {
        // The waiting ball was destroyed: prepare another instead of launching nothing at every step.
        CreateArrow();
    } else {
        Shoot();
    }
}

void BallSpawner::Shoot() {
    GameObject* ball = currentArrow.get();
    if (!ball) return;
    ball->transform().SetParent(nullptr);
    if (auto* body = ball->GetComponent<Rigidbody>()) {
        body->SetKinematic(false);
        const float factor = Random::Range(randomPowerMinMultiplier, randomPowerMaxMultiplier);
        body->AddForce(transform().up() * power * factor, ForceMode::Impulse);
    }
    delayToSpawn = 1;
}

void BallSpawner::OnMasterClientSwitched(const NetPlayer& newMaster) {
    if (newMaster.actor != NetworkService::LocalPlayer().actor) return;
    Debug::LogError("Im the new MasterClient " + NetworkService::NickName());
    // The ball the old master was growing or holding here would never be launched, and would sit in the new
    // one's way.
    if (GameObject* launchPoint = arrowsParent.get())
        for (CourseBall* ball : FindObjectsOfType<CourseBall>())
            if (!ball->madeHere() && Distance(ball->transform().position(),
                                              launchPoint->transform().position()) < kLaunchPointReach)
                ball->Remove();
    CreateArrow();
}

void BallSpawner::RegisterMapFields() {
    MapComponents::Register<BallSpawner>("BallSpawner", [](MapFields<BallSpawner>& f) {
        f.String("prefabName", &BallSpawner::prefabName)
            .String("particlePrefab", &BallSpawner::particlePrefab)
            .Float("shootingDelay", &BallSpawner::shootingDelay, 0)
            .Float("power", &BallSpawner::power)
            .Float("randomPowerMinMultiplier", &BallSpawner::randomPowerMinMultiplier)
            .Float("randomPowerMaxMultiplier", &BallSpawner::randomPowerMaxMultiplier);
    });
}

void CourseBall::Start() {
    bornAt_ = Time::time();
    const auto* view = GetComponent<NetworkView>();
    madeHere_ = view && view->IsMine();
    FollowControl();
}

void CourseBall::FollowControl() {
    const auto* view = GetComponent<NetworkView>();
    auto* body = GetComponent<Rigidbody>();
    if (!view || !body) return;
    const bool mine = view->IsMine();
    if (!mine && !following_) {
        // The stream moves kinematic bodies only.
        body->SetKinematic(true);
        following_ = true;
    } else if (mine && following_) {
        // Control came here with a master switch: the ball flies on as the stream last showed it.
        following_ = false;
        const auto* sync = GetComponent<TransformSync>();
        body->SetKinematic(false);
        body->SetVelocity(sync ? sync->shownVelocity() : Vector3(0));
    }
}

void CourseBall::FixedUpdate() {
    FollowControl();
    if (transform().position().y < fallLimit || Time::time() - bornAt_ > lifetime) Remove();
}

void CourseBall::OnTriggerEnter(Collider* other) {
    if (other && other->GetComponent<::KillZone>()) Remove();
}

void CourseBall::Remove() {
    if (removed_ || !NetworkService::IsMasterClient()) return;
    auto* view = GetComponent<NetworkView>();
    if (!view || !view->IsMine()) return;
    removed_ = NetworkService::Destroy(&gameObject());
}

void RegisterBallTemplate() {
    Templates::Register(CourseBall::kTemplate, [](GameObject& root) {
        root.AddComponent<NetworkView>();
        // The collider sits on a child without a network view: the course triggers, which act for the
        // owner of the view on the entering collider's own object, never count a ball for the master.
        root.CreateChild("Shape").AddComponent<SphereCollider>(0.5f);
        auto& body = root.AddComponent<Rigidbody>();
        body.SetMass(5);
        root.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Color{0.95f, 0.35f, 0.2f, 1});
        // A ball flies or rolls as its last snapshots predict: five a second, shown a little further behind,
        // keep its copies smooth at half the traffic of an avatar's root.
        auto& sync = root.AddComponent<TransformSync>();
        sync.sendInterval = 0.2f;
        sync.interpolationDelay = 0.2f;
        sync.maxSnapshotGap = 0.4f;
        root.AddComponent<CourseBall>();
    });
}

} // namespace tumblix::game

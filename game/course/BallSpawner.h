// The ball launcher: on the master client it makes each ball as a room object at its launch point, grows it,
// waits, shoots it along the launcher's up axis and prepares the next one a second later. Other clients
// see the balls through their networked copies; a new master takes over with a fresh ball.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "net/service/NetworkCallbacks.h"

#include <string>

namespace tumblix::game {

class BallSpawner : public Component, public NetworkCallbacks {
public:
    static constexpr const char* kProjectileParent = "[Projectile Parent]";
    // Distance from the launch point within which a ball counts as not launched yet.
    static constexpr float kLaunchPointReach = 0.5f;

    std::string prefabName = "SceneProp/Ball";
    std::string particlePrefab; // read by nothing
    float shootingDelay = 0;
    float power = 0;
    float randomPowerMinMultiplier = 1;
    float randomPowerMaxMultiplier = 1;
    Ref<GameObject> arrowsParent;
    Ref<GameObject> currentArrow;
    bool arrowReady = true;
    float arrowSize = 0;
    float timeToShoot = 0;
    float delayToSpawn = 0;

    void CreateArrow();
    void Shoot();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnMasterClientSwitched(const NetPlayer& newMaster) override;
    std::string TypeName() const override { return "BallSpawner"; }
    static void RegisterMapFields();

private:
    bool noLaunchPointLogged_ = false;
};

// On every ball: the master removes it from the room once it has fallen below the course, entered a kill
// zone or outlived its time, so a long match holds a bounded number of balls. Copies follow the
// controller's stream; a client that comes to control a copy (the new master) takes it over in flight.
class CourseBall : public Component {
public:
    static constexpr const char* kTemplate = "SceneProp/Ball";
    float fallLimit = -30; // world y below which a ball has left the course
    float lifetime = 12;   // seconds
    // This client made the ball (it was the master then).
    bool madeHere() const { return madeHere_; }
    void Remove();
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider* other) override;
    std::string TypeName() const override { return "CourseBall"; }

private:
    void FollowControl();
    float bornAt_ = 0;
    bool removed_ = false;
    bool madeHere_ = false;
    bool following_ = false; // a kinematic copy moved by the stream
};

// The ball's networked template: a sphere of diameter 1 on a dynamic body, with its network view; the
// collider is on a child.
void RegisterBallTemplate();

} // namespace tumblix::game

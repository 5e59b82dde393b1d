// Computer-driven walkers: each bot walks one of the paths designers laid out as chains of waypoints, steered
// by its navigation-mesh agent; entering a waypoint's trigger sends it on to its next point. Not networked:
// every client runs its own bots. A developer click sends every bot to the clicked point.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/physics/Physics.h"

#include <string>
#include <vector>

namespace tumblix {
class Camera;
class NavMeshAgent;
} // namespace tumblix

namespace tumblix::game::AI {

class BotNavigationWaypoint : public Component {
public:
    Vector3 Position() const;
    void OnTriggerEnter(Collider* other) override;
    std::string TypeName() const override { return "BotNavigationWaypoint"; }
    static void RegisterMapFields();
};

class BotNavigationWaypoints : public Component {
public:
    std::vector<Ref<BotNavigationWaypoint>> points;
    std::string TypeName() const override { return "BotNavigationWaypoints"; }
    static void RegisterMapFields();
};

class BotNavigationPathCollection : public Component {
public:
    std::vector<Ref<BotNavigationWaypoints>> BotNavigationPaths;
    // Entry 0 or entry 1, each with probability one half; none when there are fewer than two.
    BotNavigationWaypoints* GetRandomPathIndex() const;
    std::string TypeName() const override { return "BotNavigationPathCollection"; }
    static void RegisterMapFields();
};

// One per map: entry 0 serves bots starting at x <= 0, entry 1 those at x > 0.
class BotNavigationData : public Component {
public:
    std::vector<Ref<BotNavigationPathCollection>> PathCollections;
    std::string TypeName() const override { return "BotNavigationData"; }
    static void RegisterMapFields();
};

} // namespace tumblix::game::AI

namespace tumblix::game::Assets::AI_::Script {

class AIController : public Component {
public:
    static constexpr const char* kBotTag = "Bot";

    Ref<Camera> _camera;
    Ref<NavMeshAgent> m_Agent;
    RaycastHit m_HitInfo;
    Ref<game::AI::BotNavigationWaypoints> _wayPoints;
    int currentPoint = 0;

    void NextPoint();

    void Awake() override;
    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "AIController"; }
    static void RegisterMapFields();

private:
    // Why the bot stays put, said once.
    void Halt(const std::string& why);
    bool halted_ = false;
    bool atEnd_ = false;
    bool noCamera_ = false;
};

} // namespace tumblix::game::Assets::AI_::Script

namespace tumblix::game {

// A point that sends a given agent to itself; placed as a designer aid.
class TargetPoint : public Component {
public:
    int id = 0;
    void Initialize(NavMeshAgent& agent);
    std::string TypeName() const override { return "TargetPoint"; }
    static void RegisterMapFields();
};

} // namespace tumblix::game
